#pragma once

#include <string>
#include <string_view>

#include "hub/update/UpdateStatus.h"

// Reads the service's version.json into `status`. Operators are shown what it says, so a file name or digest that is
// out of shape is dropped, and a download address on a foreign host gives way to the service's own page.
bool ParseVersionAnswer(std::string_view body, std::string_view baseUrl, UpdateStatus& status, std::string& error);
