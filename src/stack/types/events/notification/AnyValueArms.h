// The event values that carry values of any type. A value that a setter refuses stays with the caller.

#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"

namespace QVRBACnetStack {

// A commanded value, and the feedback that disagrees with it.
class BACnetNotificationParametersCommandFailure
    : public NotificationArm<BACnetNotificationParametersCommandFailure, EventType::commandFailure> {
 public:
  static const Schema kSchema;

  bool SetCommandValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType>&& commandValue);
  bool SetStatusFlags(bool inAlarm, bool fault, bool overridden, bool outOfService);
  bool SetFeedbackValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType>&& feedbackValue);

  // The values are null until they are set.
  const BACnetAbstractSyntaxType* GetCommandValue() const { return commandValue_.get(); }
  const BACnetStatusFlags& GetStatusFlags() const { return statusFlags_; }
  const BACnetAbstractSyntaxType* GetFeedbackValue() const { return feedbackValue_.get(); }

  // Null while a value is missing.
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  bool HasOutOfRangeDateOrTime() const override;

 private:
  Owned<BACnetAbstractSyntaxType> commandValue_;
  BACnetStatusFlags statusFlags_;
  Owned<BACnetAbstractSyntaxType> feedbackValue_;
};

// The changed status flags of a monitored object, with its present value if it has one.
class BACnetNotificationParametersChangeOfStatusFlags
    : public NotificationArm<BACnetNotificationParametersChangeOfStatusFlags, EventType::changeOfStatusFlags> {
 public:
  static const Schema kSchema;

  bool SetPresentValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType>&& presentValue);
  bool SetReferencedFlags(bool inAlarm, bool fault, bool overridden, bool outOfService);

  // Null when absent.
  const BACnetAbstractSyntaxType* GetPresentValue() const { return presentValue_.get(); }
  const BACnetStatusFlags& GetReferencedFlags() const { return referencedFlags_; }

  // Null until the flags are set.
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  bool HasOutOfRangeDateOrTime() const override;

 private:
  bool CheckFirstTag(FieldReader& reader);

  Owned<BACnetAbstractSyntaxType> presentValue_;
  BACnetStatusFlags referencedFlags_;
};

}  // namespace QVRBACnetStack
