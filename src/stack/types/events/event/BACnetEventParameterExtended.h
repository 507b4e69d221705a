#pragma once

#include "stack/types/events/ExtendedParameters.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

// One setting of a vendor's own event or fault algorithm: any primitive, or a reference to a property.
class BACnetEventParameterExtendedParameter
    : public Constructed<BACnetEventParameterExtendedParameter, ExtendedParameterBase> {
 public:
  static const Schema kSchema;

  // A refusal changes nothing.
  bool SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase> primitive);
  bool SetReferenceAndTakeControl(std::unique_ptr<BACnetDeviceObjectPropertyReference> reference);
  // Null unless a reference is held.
  const BACnetDeviceObjectPropertyReference* GetReference() const {
    return GetArmAs<BACnetDeviceObjectPropertyReference>();
  }
};

inline constexpr ListCopyTexts kExtendedEventParametersCopied{
    .notCloned = "Out of memory when copying the parameters of an extended event parameter",
    .notStored = "Failed to store a copied extended event parameter",
};

// The settings of a vendor's own event algorithm.
class BACnetEventParameterExtended
    : public ExtendedArm<EventArm<BACnetEventParameterExtended, EventType::extended>,
                         BACnetEventParameterExtendedParameter, kExtendedEventParametersCopied> {
 public:
  static const Schema kSchema;

  bool SetExtendedEventType(uint32_t extendedEventType) { return Store(extendedType_, extendedEventType); }
  uint32_t GetExtendedEventType() const { return extendedType_.GetValue(); }
  bool InsertParameterAndTakeControl(std::unique_ptr<BACnetEventParameterExtendedParameter> parameter);
};

}  // namespace QVRBACnetStack
