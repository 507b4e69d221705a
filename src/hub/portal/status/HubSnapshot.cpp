/*
 * Turns single values, such as a peer's connect time and drop counts, into display text; the
 * functions share no state.
 */
#include "hub/portal/status/HubSnapshot.h"

#include <algorithm>

#include "common/ClockSense.h"
#include "common/TimeText.h"

std::string DeviceText(const std::string& name, uint32_t instance) {
  return name + " (instance " + std::to_string(instance) + ")";
}

std::string ConnectedSinceText(const ScPeerInfo& device) {
  return DateTimeText(std::chrono::system_clock::to_time_t(device.connectedAt), /*withSeconds=*/true);
}

// Empty when nothing was dropped; 2 broadcasts and 1 unicast give "left out: 2 broadcasts, 1
// unicast".
std::string LeftOutText(const ScPeerInfo& device) {
  std::string text;
  for (const auto& [count, kind] :
       {std::pair{device.broadcastsDropped, "broadcast"}, {device.unicastsDropped, "unicast"}}) {
    if (count == 0) continue;
    text += (text.empty() ? "left out: " : ", ") + std::to_string(count) + " " + kind + (count == 1 ? "" : "s");
  }
  return text;
}

std::string ConnectedForText(const ScPeerInfo& device, std::chrono::system_clock::time_point now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - device.connectedAt);
  // The system clock can be set back after the peer connected, so a negative span is shown as 0
  // seconds.
  return UptimeText(std::max<int64_t>(0, elapsed.count()));
}

std::tm BuildDate() { return ProgramBuildDate(); }
