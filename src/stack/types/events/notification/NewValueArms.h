// The event values whose new value is itself a CHOICE. To build one, set its fields and call Revalidate.

#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// The changed bits or the changed number. The first valid one is chosen and written; equality weighs both.
class BACnetNotificationParametersChangeOfValueNewValue
    : public Constructed<BACnetNotificationParametersChangeOfValueNewValue, PrimitiveChoice> {
 public:
  static const Schema kSchema;

  bool GetElements(RenderElementList& elements) const override;

  BACnetPrimitiveBitSTRING changedBits;
  BACnetPrimitiveREAL changedValue;
};

class BACnetNotificationParametersChangeOfValue
    : public NotificationArm<BACnetNotificationParametersChangeOfValue, EventType::changeOfValue> {
 public:
  static const Schema kSchema;

  BACnetNotificationParametersChangeOfValueNewValue newValue;
  BACnetStatusFlags statusFlags;
};

// A date-time, or an application-tagged primitive other than NULL, REAL, Double and BIT STRING.
class BACnetNotificationParametersChangeOfDiscreteValueNewValue
    : public Constructed<BACnetNotificationParametersChangeOfDiscreteValueNewValue, BACnetChoice> {
 public:
  static const Schema kSchema;

  BACnetNotificationParametersChangeOfDiscreteValueNewValue() = default;
  // A primitive that cannot be cloned is told in this value's words, in a copy of the arm as in a plain one.
  BACnetNotificationParametersChangeOfDiscreteValueNewValue(
      const BACnetNotificationParametersChangeOfDiscreteValueNewValue& other) {
    *this = other;
  }
  BACnetNotificationParametersChangeOfDiscreteValueNewValue& operator=(
      const BACnetNotificationParametersChangeOfDiscreteValueNewValue& other);
  BACnetNotificationParametersChangeOfDiscreteValueNewValue(
      BACnetNotificationParametersChangeOfDiscreteValueNewValue&&) noexcept = default;
  BACnetNotificationParametersChangeOfDiscreteValueNewValue& operator=(
      BACnetNotificationParametersChangeOfDiscreteValueNewValue&&) noexcept = default;

  // Null only when the value itself cannot be made, or its primitive or date-time cannot be set.
  std::unique_ptr<BACnetObjectBase> Clone() const override;

  // A refusal leaves the value empty, and a refused primitive with the caller.
  bool SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase>&& primitive);
  template <StrictlyDerivedFrom<BACnetPrimitiveBase> T>
  bool SetPrimitiveAndTakeControl(std::unique_ptr<T>&& primitive) {
    return OfferAsBase<BACnetPrimitiveBase>(primitive,
                                            [this](auto& base) { return SetPrimitiveAndTakeControl(std::move(base)); });
  }
  bool SetDatetime(const BACnetPrimitiveDATE& date, const BACnetPrimitiveTIME& time);

  // Each is null unless it is the one held.
  const BACnetPrimitiveBase* GetPrimitive() const { return GetArmAs<BACnetPrimitiveBase>(); }
  const BACnetDateTime* GetDatetime() const { return GetArmAs<BACnetDateTime>(); }
  bool HasValidPrimitive() const { return GetPrimitive() && GetPrimitive()->IsValid(); }
  bool AreAllParametersValid() const;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  bool GetElements(RenderElementList& elements) const override;
};

class BACnetNotificationParametersChangeOfDiscreteValue
    : public NotificationArm<BACnetNotificationParametersChangeOfDiscreteValue, EventType::changeOfDiscreteValue> {
 public:
  static const Schema kSchema;

  bool HasOutOfRangeDateOrTime() const override;

  BACnetNotificationParametersChangeOfDiscreteValueNewValue newValue;
  BACnetStatusFlags statusFlags;
};

}  // namespace QVRBACnetStack
