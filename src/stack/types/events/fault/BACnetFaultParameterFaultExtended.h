/*
 * Builds the extended fault arm by layering the ExtendedArm template over FaultArm, with the
 * parameter class taken from the event side.
 */
#pragma once

#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"

namespace QVRBACnetStack {

// inline gives the whole program one object, so the class below has the same base type wherever
// this header is included.
inline constexpr ListCopyTexts kFaultExtendedParametersCopied{
    .notCloned = "Out of memory when copying the parameters of an fault-extended fault parameter",
    .notStored = "Failed to store a copied fault-extended fault parameter",
};

// The settings of a vendor's own fault algorithm.
class BACnetFaultParameterFaultExtended
    : public ExtendedArm<FaultArm<BACnetFaultParameterFaultExtended, FaultType::faultExtended>,
                         BACnetEventParameterExtendedParameter, kFaultExtendedParametersCopied> {
 public:
  static const Schema kSchema;

  bool SetExtendedFaultType(uint32_t extendedFaultType) { return Store(extendedType_, extendedFaultType); }
  uint32_t GetExtendedFaultType() const { return extendedType_.GetValue(); }
  // False for a null or invalid parameter, which is then destroyed, as ownership has already
  // passed.
  bool InsertParameterAndTakeControl(std::unique_ptr<BACnetEventParameterExtendedParameter> parameter);
};

}  // namespace QVRBACnetStack
