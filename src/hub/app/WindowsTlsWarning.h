#pragma once

#include <optional>
#include <string>

#include "platform/Process.h"

/// What to tell the operator when this version of Windows cannot make TLS 1.3 client connections.
std::optional<std::string> WindowsTlsWarning(const WindowsVersion& version);
