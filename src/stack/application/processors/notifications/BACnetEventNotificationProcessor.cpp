#include "stack/application/processors/notifications/BACnetEventNotificationProcessor.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetEventNotificationProcessor>;

constexpr uint8_t kEventValuesTag = 12;
constexpr size_t kMaxEventValuesLength = 1476;

}  // namespace

static void TellHost(const ServiceContext& context, const BACnetEventNotificationRequest& notification,
                     bool confirmed) {
  std::array<uint8_t, kMaxEventValuesLength> room;
  size_t length = 0;
  if (notification.HasEventValues()) {
    BACnetStackErrorContainer error;
    length = notification.GetEventValues().EncodeWithContext(room, error, kEventValuesTag);
    if (length == 0) {
      Here().Error("Failed to encode the event values for the event notification callback; delivering it without them");
    }
  }
  context.callbacks.HookEventNotification(context.device.GetDeviceInstance(), confirmed, notification,
                                          {room.data(), length}, context.parameters.GetPeerFields());
}

void BACnetEventNotificationProcessor::Process(const ServiceContext& context,
                                               const BACnetEventNotificationRequest& notification, bool confirmed) {
  if (!notification.IsValid()) {
    Log().Notice(
        "Not delivering an invalid event notification or offering it to local objects (event log, notification "
        "forwarder)");
    return;
  }
  if (context.callbacks.HookEventNotification) TellHost(context, notification, confirmed);

  if (notification.GetInitiatingDeviceIdentifier() == context.device.GetDeviceInstance()) {
    Log().Notice(
        "Not offering a received event notification initiated by this device to its local objects; it was offered when "
        "initiated");
  } else if (notification.HasOutOfRangeDateOrTime()) {
    Log().Notice(
        "Not offering a received event notification with an out-of-range date or time to local objects (event log, "
        "notification forwarder)");
  } else {
    context.device.OfferEventNotificationToForwarders(/*received=*/true, notification, &context.parameters,
                                                      context.callbacks, static_cast<int64_t>(context.callbacks.Now()));
  }
}

}  // namespace QVRBACnetStack
