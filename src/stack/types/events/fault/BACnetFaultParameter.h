#pragma once

#include "stack/enums/EventEnums.h"
#include "stack/types/events/ParameterFamily.h"

namespace QVRBACnetStack {

// The settings of one fault algorithm: an arm of BACnetFaultParameter.
class BACnetFaultParameterBase : public ParameterArmBase {
 public:
  // An empty arm; null for an unknown fault type, or when memory runs out.
  static std::unique_ptr<BACnetFaultParameterBase> BACnetFaultParameterFactory(uint8_t faultType);

  FaultType GetFaultType() const { return FaultType{GetChoiceNumber()}; }
  // Tells an arm from its wrapper, which has the same datatype code.
  const void* GetTypeFamily() const final;
};

template <class Derived, FaultType kType>
using FaultArm = ParameterArm<Derived, BACnetFaultParameterBase, kType>;

// The value of an Event Enrollment's Fault_Parameters.
class BACnetFaultParameter : public Constructed<BACnetFaultParameter, ParameterWrapper> {
 public:
  static const Schema kSchema;

  // True for any arm, whose validity becomes this value's; null leaves it empty.
  bool SetParameterAndTakeControl(std::unique_ptr<BACnetFaultParameterBase> faultParameters);
  // Null while empty.
  const BACnetFaultParameterBase* GetParameter() const {
    return static_cast<const BACnetFaultParameterBase*>(GetArm());
  }

 private:
  const Family& GetFamily() const override;
  std::unique_ptr<ParameterWrapper> MakeEmpty() const override;
};

}  // namespace QVRBACnetStack
