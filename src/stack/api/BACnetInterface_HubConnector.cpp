/*
 * Refuses every hub connector setting: it ignores its arguments, logs an error and fails.
 */
#include "stack/api/BACnetInterface.h"

namespace QVRBACnetStack {

bool BACnetInterface::SetBACnetSCHubConnector(uint32_t, uint32_t, Octets, std::string_view, std::string_view) {
  return Log().Error("The HubConnector for BACnetSC does not exist");
}

}  // namespace QVRBACnetStack
