#pragma once

#include "stack/objects/ObjectState.h"
#include "stack/reporting/events/EventTransition.h"
#include "stack/reporting/notification/RecipientList.h"

namespace QVRBACnetStack {

// A Notification Class (clause 12.21): to whom the notifications of the objects that name it go, at which priority, and
// whether they must be acknowledged. Peers may change only the recipients.
class BACnetStackNotificationClass : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::notificationClass;
  using Priorities = ByTransition<uint8_t>;

  BACnetStackNotificationClass() = default;
  // The number is the object's instance.
  BACnetStackNotificationClass(uint32_t number, const Priorities& priorities, const TransitionFlags& ackRequired)
      : number_(number), priorities_(priorities), ackRequired_(ackRequired) {}

  const Priorities& GetPriorities() const { return priorities_; }
  const TransitionFlags& GetAckRequired() const { return ackRequired_; }
  uint8_t GetPriorityForState(EventState toState) const { return priorities_[TransitionTo(toState)]; }
  bool GetAckRequiredForState(EventState toState) const { return ackRequired_[TransitionTo(toState)]; }

  size_t GetRecipientCount() const { return recipients_.GetEntries().size(); }
  // Null beyond the end.
  const BACnetDestination* GetRecipient(size_t position) const;

  void SetNotificationClassNumber(uint32_t number) { number_ = number; }
  // The recipients' address bindings are held until the list is next written, or the object deleted.
  void Clear();

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  PropertyResult RemoveListElements(const ObjectContext& context, const PropertyWrite& elements) override;

  void OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier object) override;
  void OnObjectRenumbered(BACnetDBDevice& device, BACnetObjectIdentifier from, BACnetObjectIdentifier to) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  void ReconcileNotificationClassRecipientDAB(BACnetDBDevice& device);

  uint32_t number_ = BACnetObjectIdentifier::kNoInstance;
  Priorities priorities_{};
  TransitionFlags ackRequired_{};
  RecipientList recipients_;
  std::vector<uint32_t> heldBindings_;
};

}  // namespace QVRBACnetStack
