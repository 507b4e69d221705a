#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/properties/BACnetPropertyValue.h"

namespace QVRBACnetStack {

// The event values of a changed reliability, with the property values that led to the change.
class BACnetNotificationParametersChangeOfReliability
    : public NotificationArm<BACnetNotificationParametersChangeOfReliability, EventType::changeOfReliability> {
 public:
  static const Schema kSchema;

  BACnetNotificationParametersChangeOfReliability() = default;
  BACnetNotificationParametersChangeOfReliability(Reliability reliability, bool inAlarm, bool fault, bool overridden,
                                                  bool outOfService);
  // A property value that cannot be copied leaves the copy reset: empty and invalid.
  BACnetNotificationParametersChangeOfReliability(const BACnetNotificationParametersChangeOfReliability& other);
  BACnetNotificationParametersChangeOfReliability& operator=(
      const BACnetNotificationParametersChangeOfReliability& other);

  bool SetReliability(Reliability reliability);
  bool SetStatusFlags(bool inAlarm, bool fault, bool overridden, bool outOfService);
  bool InsertPropertyValueAndTakeControl(std::unique_ptr<BACnetPropertyValue> propertyValue);
  // Answers the new validity.
  bool ClearPropertyValues();

  Reliability GetReliability() const { return reliability_.Get(); }
  const BACnetStatusFlags& GetStatusFlags() const { return statusFlags_; }
  size_t GetPropertyValueCount() const { return propertyValues_.GetSize(); }
  // Null beyond the end.
  const BACnetPropertyValue* GetPropertyValue(size_t index) const { return propertyValues_.GetObjectAt(index); }

  bool HasOutOfRangeDateOrTime() const override;

 private:
  bool ReadPropertyValues(FieldReader& reader);
  bool WritePropertyValues(FieldWriter& writer) const;
  void CopyMembers(const BACnetNotificationParametersChangeOfReliability& other);

  BACnetReliability reliability_;
  BACnetStatusFlags statusFlags_;
  BACnetSequenceOf<BACnetPropertyValue> propertyValues_;
};

}  // namespace QVRBACnetStack
