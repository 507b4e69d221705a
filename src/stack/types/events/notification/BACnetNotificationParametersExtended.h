#pragma once

#include "stack/types/events/ExtendedParameters.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/properties/BACnetDeviceObjectPropertyValue.h"

namespace QVRBACnetStack {

// One event value of a vendor's own event algorithm: any primitive, or the value of a property.
class BACnetNotificationParametersExtendedParameter
    : public Constructed<BACnetNotificationParametersExtendedParameter, ExtendedParameterBase> {
 public:
  static const Schema kSchema;

  // A refused value stays with the caller.
  bool SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase>&& primitive);
  template <StrictlyDerivedFrom<BACnetPrimitiveBase> T>
  bool SetPrimitiveAndTakeControl(std::unique_ptr<T>&& primitive) {
    return OfferAsBase<BACnetPrimitiveBase>(primitive,
                                            [this](auto& base) { return SetPrimitiveAndTakeControl(std::move(base)); });
  }
  bool SetPropertyValueAndTakeControl(std::unique_ptr<BACnetDeviceObjectPropertyValue>&& propertyValue);
  // Null unless a property value is held.
  const BACnetDeviceObjectPropertyValue* GetPropertyValue() const {
    return GetArmAs<BACnetDeviceObjectPropertyValue>();
  }

  bool HasOutOfRangeDateOrTime() const;
  bool GetElements(RenderElementList& elements) const override;
};

inline constexpr ListCopyTexts kExtendedNotificationParametersCopied{
    .notCloned = "Out of memory when copying the parameters of %s",
    .notStored = "Out of memory when copying the parameters of %s",
};

// The event values of a vendor's own event algorithm.
class BACnetNotificationParametersExtended
    : public ExtendedArm<NotificationArm<BACnetNotificationParametersExtended, EventType::extended>,
                         BACnetNotificationParametersExtendedParameter, kExtendedNotificationParametersCopied> {
 public:
  static const Schema kSchema;

  bool SetExtendedEventType(uint32_t extendedEventType) { return Store(extendedType_, extendedEventType); }
  uint32_t GetExtendedEventType() const { return extendedType_.GetValue(); }
  // An invalid parameter stays with the caller.
  bool InsertParameterAndTakeControl(std::unique_ptr<BACnetNotificationParametersExtendedParameter>&& parameter);

  bool HasOutOfRangeDateOrTime() const override;
};

}  // namespace QVRBACnetStack
