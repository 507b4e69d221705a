#pragma once

#include <map>
#include <string>

#include "hub/portal/status/HealthModel.h"

// The HTML of the page's areas "status", "devices" and "banner". web/scripts/status.js keeps the same elements
// current, and builds new rows with the same markup.
std::map<std::string, std::string> PageAreaFragments(const HealthModel& model);
