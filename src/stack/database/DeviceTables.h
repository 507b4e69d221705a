#pragma once

#include <map>
#include <vector>

#include "stack/network/proxy/BACnetStackDeviceAddressProxyTable.h"
#include "stack/objects/BACnetStackCommandHistory.h"
#include "stack/objects/DABTable.h"
#include "stack/reporting/cov/BACnetStackActiveCOVMultipleSubcriptions.h"
#include "stack/reporting/cov/BACnetStackActiveCOVSubscriptions.h"
#include "stack/types/addressing/BACnetRecipient.h"

namespace QVRBACnetStack {

// The tables of a device that have classes of their own. They stand apart so that only their users include them.
struct DeviceTables {
  DABTable addressBindings;
  BACnetStackDeviceAddressProxyTable addressProxy;
  BACnetStackActiveCOVSubscriptions covSubscriptions;
  BACnetStackActiveCOVMultipleSubcriptions covMultipleSubscriptions;
  // Of the commandable objects whose state keeps none, from the first recorded command on.
  std::map<BACnetObjectIdentifier, BACnetStackCommandHistory> commandHistories;
  // Counts the activations of Network Ports. A data link that sees it change reads its settings from the host again.
  uint32_t networkPortActivations = 0;
  std::vector<BACnetRecipient> timeSynchronizationRecipients;
  std::vector<BACnetRecipient> utcTimeSynchronizationRecipients;
};

}  // namespace QVRBACnetStack
