#pragma once

#include "stack/enums/EventEnums.h"
#include "stack/types/events/ParameterFamily.h"

namespace QVRBACnetStack {

// The settings of one event algorithm: an arm of BACnetEventParameter.
class BACnetEventParameterBase : public ParameterArmBase {
 public:
  // An empty arm; null for an event type without one, or when memory runs out.
  static std::unique_ptr<BACnetEventParameterBase> BACnetEventParameterFactory(uint8_t eventType);

  EventType GetEventType() const { return EventType{GetChoiceNumber()}; }
  // Tells an arm from its wrapper, which has the same datatype code.
  const void* GetTypeFamily() const final;
};

template <class Derived, EventType kType>
using EventArm = ParameterArm<Derived, BACnetEventParameterBase, kType>;

// The value of an Event Enrollment's Event_Parameters.
class BACnetEventParameter : public Constructed<BACnetEventParameter, ParameterWrapper> {
 public:
  static const Schema kSchema;

  // True for any arm, whose validity becomes this value's; null leaves it empty.
  bool SetParameterAndTakeControl(std::unique_ptr<BACnetEventParameterBase> eventParameters);
  // Null while empty.
  const BACnetEventParameterBase* GetParameter() const {
    return static_cast<const BACnetEventParameterBase*>(GetArm());
  }

 private:
  const Family& GetFamily() const override;
  std::unique_ptr<ParameterWrapper> MakeEmpty() const override;
};

}  // namespace QVRBACnetStack
