#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/enums/ServiceChoices.h"

namespace QVRBACnetStack {

class BACnetDataLinkLayer;
class BACnetStackCOVNotificationQueue;
class BACnetStackCOVSubscription;
class BACnetStackNotificationClass;
struct BACnetStackEventNotificationParameters;
struct CovSubscriber;
struct EventDelivery;
struct MonitoredProperty;
enum class DeliveryOutcome : uint8_t;

// Builds and sends the messages that a device sends outside the dispatcher's one answer to one request.
class BACnetStackMessageGenerator {
 public:
  // For a processor that has work left to do after its acknowledgement.
  static void SendSimpleAck(const ServiceContext& request, ConfirmedService service);

  // Event notifications (events/). The forms that take a data link prefer it wherever it leads to the recipient.

  // Offers it to the device's own objects, and sends it to each recipient of the class that wants it now. With `noAck`
  // it asks for no acknowledgment, whatever the class says.
  static void SendEventNotification(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                    BACnetDataLinkLayer& links, const BACnetStackNotificationClass& notificationClass,
                                    const BACnetStackEventNotificationParameters& notification, bool noAck = false);
  static void SendEventNotificationUsingDataLink(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                                 BACnetDataLink& link,
                                                 const BACnetStackNotificationClass& notificationClass,
                                                 const BACnetStackEventNotificationParameters& notification,
                                                 bool noAck = false);
  static DeliveryOutcome DeliverEventNotificationToRecipient(BACnetDBDevice& device, BACnetDataLinkLayer& links,
                                                             const EventDelivery& delivery);
  static void DeliverEventNotificationToRecipientUsingDataLink(BACnetDBDevice& device, BACnetDataLink& link,
                                                               const EventDelivery& delivery);

  // Change of value (cov/BACnetStackMessageGenerator_COV.cpp)

  static void SendSubscribeCOVPropertyMultipleError(const ServiceContext& request, ErrorClass errorClass,
                                                    ErrorCode code);
  static void SendSubscribeCOVPropertyMultipleErrorFirstFailedSubscription(const ServiceContext& request,
                                                                           const MonitoredProperty& failed,
                                                                           ErrorClass errorClass, ErrorCode code);

  // True when the link has taken it.
  static bool SendCOVNotification(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                  BACnetDataLinkLayer& dataLinkLayer, const BACnetStackCOVSubscription& subscription);
  static bool SendCOVNotificationUsingDataLink(BACnetDBDevice& device, BACnetDataLink& link,
                                               const BACnetStackCOVSubscription& subscription);
  // Empties the queue into as many notifications as the subscriber's APDU length needs. False for an empty queue.
  static bool SendCOVNotificationMultiple(BACnetDBDevice& device, BACnetDataLinkLayer& dataLinkLayer,
                                          const CovSubscriber& subscriber, uint32_t timeRemaining,
                                          BACnetStackCOVNotificationQueue& queue);
  static bool SendCOVNotificationMultipleUsingDataLink(BACnetDBDevice& device, BACnetDataLink& link,
                                                       const CovSubscriber& subscriber, uint32_t timeRemaining,
                                                       BACnetStackCOVNotificationQueue& queue);
};

}  // namespace QVRBACnetStack
