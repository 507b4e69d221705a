#pragma once

#include <vector>

#include "stack/enums/ObjectEnums.h"
#include "stack/objects/EventNotificationHook.h"
#include "stack/objects/ObjectState.h"
#include "stack/reporting/notification/PendingForward.h"
#include "stack/reporting/notification/RecipientList.h"
#include "stack/types/access/BACnetPortPermission.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "stack/types/cov/BACnetEventNotificationSubscription.h"

namespace QVRBACnetStack {

class BACnetDataLinkLayer;

// A Notification Forwarder (clause 12.51). It queues the event notifications that its device issues or receives, one
// forward for each recipient and subscriber, and the next tick sends them on.
class BACnetStackNotificationForwarder : public ObjectState, public EventNotificationHook {
 public:
  static constexpr ObjectType kObjectType = ObjectType::notificationForwarder;

  // The ports are the router's; a device that does not route has port 0 alone. A port that is not listed is enabled.
  explicit BACnetStackNotificationForwarder(std::vector<BACnetPortPermission> portFilter = {});

  // Forwarding (_Forwarding.cpp)

  void Offer(const EventNotificationOffer& offer) override;
  // Answers how many forwards it sent. Those that are put off stay queued.
  size_t Drain(BACnetDBDevice& device, BACnetDataLinkLayer& links);
  // Offers what this forwarder has addressed to its own device.
  void HandLocalHopsTo(BACnetStackNotificationForwarder& other, int64_t now, int32_t utcOffset) const;

  size_t GetPendingCount() const { return pending_.size(); }
  // Forwards that were given up for good.
  uint64_t GetDroppedCount() const { return droppedCount_; }

  // Properties (_Properties.cpp)

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  PropertyResult RemoveListElements(const ObjectContext& context, const PropertyWrite& elements) override;

  // Upkeep

  // Ages the subscriptions. True when one has lapsed.
  bool SubscriptionUpkeep(int64_t now);
  void CollectRecipientDevices(uint32_t ownInstance, std::vector<uint32_t>& devices) const;

  void Tick(const ObjectContext& context, DeviceTick& tick) override;
  void FinishTick(const ObjectContext& context, DeviceTick& tick) override;
  void OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier object) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  enum class Fate : uint8_t { sent, dropped, kept, localHop };

  // The recipients' devices. Every tick compares them, so the lists are kept for their memory too.
  struct RecipientDevices {
    std::vector<uint32_t> collected;
    std::vector<uint32_t> reconciled;  // as they were collected when the bindings last followed
    std::vector<uint32_t> sorted;      // the same, ascending
    std::vector<uint32_t> held;        // what the address binding table has granted
  };

  bool Accepts(const EventNotificationOffer& offer) const;
  bool AcceptsProcess(uint32_t processIdentifier) const;
  bool AcceptsPort(uint8_t portId) const;
  void Queue(const EventNotificationOffer& offer, const BACnetDestination& target);
  Fate Forward(BACnetDBDevice& device, BACnetDataLinkLayer& links, PendingForward& forward);
  Fate PutOff(PendingForward& forward);

  PropertyResult WriteReliability(const PropertyWrite& write);
  PropertyResult WritePortFilter(const PropertyWrite& write);
  PropertyResult AfterListChange(const ObjectContext& context, PropertyId list, PropertyResult result);
  static void TellHost(const ObjectContext& context, PropertyId list);

  void ReconcileNotificationForwarderRecipientDAB(BACnetDBDevice& device);

  RecipientList recipients_;
  std::vector<BACnetEventNotificationSubscription> subscriptions_;
  std::vector<BACnetPortPermission> portFilter_;
  BACnetProcessIdSelection processIdentifierFilter_;
  bool localForwardingOnly_ = false;
  bool outOfService_ = false;
  Reliability reliability_ = Reliability::noFaultDetected;

  std::optional<int64_t> lastUpkeep_;
  std::vector<PendingForward> pending_;
  std::vector<PendingForward> localHops_;
  uint64_t droppedCount_ = 0;
  RecipientDevices devices_;
};

}  // namespace QVRBACnetStack
