#pragma once

#include "stack/enums/EventEnums.h"
#include "stack/types/events/ParameterFamily.h"

namespace QVRBACnetStack {

// The event values of one event type: an arm of BACnetNotificationParameters.
class BACnetNotificationParametersBase : public ParameterArmBase {
 public:
  // An empty arm; null for an event type without one, or when memory runs out.
  static std::unique_ptr<BACnetNotificationParametersBase> BACnetNotificationParametersFactory(uint8_t eventType);

  EventType GetEventType() const { return EventType{GetChoiceNumber()}; }
  // Whether a date or time anywhere in it was decoded leniently, with octets outside their ranges.
  virtual bool HasOutOfRangeDateOrTime() const { return false; }
};

template <class Derived, EventType kType>
using NotificationArm = ParameterArm<Derived, BACnetNotificationParametersBase, kType>;

// The event values that an event notification carries.
class BACnetNotificationParameters : public Constructed<BACnetNotificationParameters, ParameterWrapper> {
 public:
  static const Schema kSchema;

  // True for any arm, whose validity becomes this value's; null leaves it empty.
  bool SetNotificationParametersAndTakeControl(
      std::unique_ptr<BACnetNotificationParametersBase> notificationParameters);
  // Null while empty.
  const BACnetNotificationParametersBase* GetNotificationParameters() const {
    return static_cast<const BACnetNotificationParametersBase*>(GetArm());
  }
  BACnetNotificationParametersBase* GetNotificationParameters() {
    return static_cast<BACnetNotificationParametersBase*>(GetArm());
  }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;

 private:
  const Family& GetFamily() const override;
  std::unique_ptr<ParameterWrapper> MakeEmpty() const override;
};

}  // namespace QVRBACnetStack
