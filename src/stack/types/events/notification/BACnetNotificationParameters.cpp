#include "stack/types/events/notification/BACnetNotificationParameters.h"

#include "stack/types/events/ParameterFields.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/events/notification/NotificationArms.h"

namespace QVRBACnetStack {
namespace {

// The standard's arm for a vendor's own event types, which this stack does not take.
constexpr uint8_t kComplexEventType = 6;

}  // namespace

constinit const Schema BACnetNotificationParameters::kSchema{
    .name = "BACnetNotificationParameters",
    .datatype = Datatype::notificationParameters,
    .cloneFailed = "Out of memory when cloning %s",
    .decodeFailed = "Failed to decode the notificationParameters",
    .encodeFailed = "Failed to encode the notificationParameters",
    .arms =
        {
            ArmRow<BACnetNotificationParametersChangeOfBitstring>(),
            ArmRow<BACnetNotificationParametersChangeOfState>(),
            ArmRow<BACnetNotificationParametersChangeOfValue>(),
            ArmRow<BACnetNotificationParametersCommandFailure>(),
            ArmRow<BACnetNotificationParametersFloatingLimit>(),
            ArmRow<BACnetNotificationParametersOutOfRange>(),
            ArmRow<BACnetNotificationParametersChangeOfLifeSafety>(),
            ArmRow<BACnetNotificationParametersExtended>(),
            ArmRow<BACnetNotificationParametersBufferReady>(),
            ArmRow<BACnetNotificationParametersUnsignedRange>(),
            ArmRow<BACnetNotificationParametersAccessEvent>(),
            ArmRow<BACnetNotificationParametersDoubleOutOfRange>(),
            ArmRow<BACnetNotificationParametersSignedOutOfRange>(),
            ArmRow<BACnetNotificationParametersUnsignedOutOfRange>(),
            ArmRow<BACnetNotificationParametersChangeOfCharacterstring>(),
            ArmRow<BACnetNotificationParametersChangeOfStatusFlags>(),
            ArmRow<BACnetNotificationParametersChangeOfReliability>(),
            ArmRow<BACnetNotificationParametersChangeOfDiscreteValue>(),
            ArmRow<BACnetNotificationParametersChangeOfTimer>(),
        },
    .badTag = {"Failed to decode an opening tag", RejectReason::other},
    .noArm = "NotificationParameters is NULL",
};

const ParameterWrapper::Family& BACnetNotificationParameters::GetFamily() const {
  static constexpr Family kFamily{
      .nullArmGiven = "notificationParameters is NULL",
      .armNotValid = "NotificationParameters is not valid",
      .noMemoryForArm = "Out of memory when creating the NotificationParameter for type=[%u]",
      .setter = "SetNotificationParametersAndTakeControl",
      .clonedArmNotSet = "failed to set the cloned notification parameters value",
  };
  return kFamily;
}

std::unique_ptr<ParameterWrapper> BACnetNotificationParameters::MakeEmpty() const {
  return TryMake<BACnetNotificationParameters>();
}

bool BACnetNotificationParameters::SetNotificationParametersAndTakeControl(
    std::unique_ptr<BACnetNotificationParametersBase> notificationParameters) {
  return HoldArm(std::move(notificationParameters), __func__);
}

size_t BACnetNotificationParameters::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (!IsNextTagOpeningTag(input, kComplexEventType)) return ParameterWrapper::Decode(input, error);
  Reset();
  return Abort(error, AbortReason::other,
               "PANIC: Not yet implemented. Please contact Vornholt Automation Systems if ComplexEventType "
               "NotificationParameters are required");
}

std::unique_ptr<BACnetNotificationParametersBase> BACnetNotificationParametersBase::BACnetNotificationParametersFactory(
    uint8_t eventType) {
  if (eventType == kComplexEventType) {
    return Log().Error(
        "PANIC: Not yet implemented. Please contact Vornholt if complexEventType Notification Parameters are "
        "required.");
  }
  const Field* row = FindContextArm(BACnetNotificationParameters::kSchema, eventType);
  if (!row) return Log().Error("Invalid BACnetNotificationParameters type=[%u]", eventType);
  return CreateArm<BACnetNotificationParametersBase>(*row);
}

}  // namespace QVRBACnetStack
