#pragma once

#include <vector>

#include "stack/datalink/sc/ConnectionRecords.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"

// A data link's records of its connections, as the values of its Network Port's properties.
namespace QVRBACnetStack {

class BACnetDataLinkSC;

BACnetSCHubConnection ToHubConnection(const SCConnectionRecord& record);

// The live connections, then those that have ended, oldest first. Empty while the role is disabled.
std::vector<BACnetSCHubFunctionConnection> BuildHubFunctionConnectionStatusList(const BACnetDataLinkSC& link);
std::vector<BACnetSCDirectConnection> BuildDirectConnectionStatusList(const BACnetDataLinkSC& link);
// At the times that the device's present UTC offset gives.
std::vector<BACnetSCFailedConnectionRequest> BuildFailedConnectionRequestList(const BACnetDataLinkSC& link);

}  // namespace QVRBACnetStack
