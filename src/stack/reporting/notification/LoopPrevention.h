#pragma once

#include "stack/log/BACnetStackLog.h"

// What keeps a notification from circling between Notification Forwarders (clause 12.51):
//
//   (a) it is not broadcast back to the network that it came from;
//   (b) one that came as a global broadcast is ignored;
//   (c) none is forwarded as a global broadcast;
//   (d) one that came as a broadcast goes to no device on that network, which has heard it already.
//
// Each test answers true, and says why in the log, for what must not be forwarded.
namespace QVRBACnetStack {

class BACnetDataLinkLayer;
class BACnetDBDevice;
class BACnetNetworkParameters;
class BACnetRecipient;
struct PendingForward;

// What shows from the addresses alone, when the notification is offered; the lines report under the offer's maker.
// The ingress may be null.
bool CameAsGlobalBroadcast(const BACnetNetworkParameters* ingress, LogSite site = {});
bool IsForbiddenBroadcastTarget(const BACnetRecipient& target, const BACnetNetworkParameters* ingress,
                                LogSite site = {});

// What takes the device's ports and bindings, when it is about to be sent.
bool TargetsADirectedBroadcast(const BACnetDataLinkLayer& links, const PendingForward& forward);
bool TargetsTheIngressNetwork(BACnetDBDevice& device, const BACnetDataLinkLayer& links, const PendingForward& forward);

}  // namespace QVRBACnetStack
