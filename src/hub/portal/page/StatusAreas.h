#pragma once

#include <map>
#include <string>

#include "hub/portal/status/DeviceTexts.h"
#include "hub/portal/status/HealthModel.h"

// A device's row of the page's list, on either side of how long it has been connected.
struct DeviceRowHtml {
  std::string head;
  std::string tail;
};

// Kept from one page to the next.
class DeviceRowTexts : public DeviceTexts<DeviceRowHtml> {
 public:
  DeviceRowTexts();
};

// The HTML of the page's areas "status", "devices" and "banner". web/scripts/status.js keeps the same elements
// current, and builds new rows with the same markup.
std::map<std::string, std::string> PageAreaFragments(const HealthModel& model, DeviceRowTexts& devices);
std::map<std::string, std::string> PageAreaFragments(const HealthModel& model);
