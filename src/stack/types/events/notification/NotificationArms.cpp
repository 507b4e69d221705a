#include "stack/types/events/notification/NotificationArms.h"

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

template <class Arm>
constexpr std::initializer_list<Field> kOutOfRangeFields = {
    Context<&Arm::exceedingValue>(0, "ExceedingValue").LoggedAs("exceedingValue"),
    StatusFlagsRow<&Arm::statusFlags>(1),
    Context<&Arm::deadband>(2, "Deadband").LoggedAs("deadband"),
    Context<&Arm::exceededLimit>(3, "ExceededLimit").LoggedAs("exceededLimit"),
};

}  // namespace

constinit const Schema BACnetNotificationParametersChangeOfBitstring::kSchema{
    .name = "BACnetNotificationParametersChangeOfBitstring",
    .datatype = Datatype::notificationParametersChangeOfBitstring,
    .typeName = "ChangeOfBitstring",
    .fields =
        {
            Context<&BACnetNotificationParametersChangeOfBitstring::referencedBitstring>(0, "ReferencedBitstring")
                .LoggedAs("referencedBitstring"),
            StatusFlagsRow<&BACnetNotificationParametersChangeOfBitstring::statusFlags>(1),
        },
};

constinit const Schema BACnetNotificationParametersChangeOfState::kSchema{
    .name = "BACnetNotificationParametersChangeOfState",
    .datatype = Datatype::notificationParametersChangeOfState,
    .typeName = "ChangeOfState",
    .fields =
        {
            Context<&BACnetNotificationParametersChangeOfState::newState>(0, "NewState").LoggedAs("newState"),
            StatusFlagsRow<&BACnetNotificationParametersChangeOfState::statusFlags>(1),
        },
};

constinit const Schema BACnetNotificationParametersFloatingLimit::kSchema{
    .name = "BACnetNotificationParametersFloatingLimit",
    .datatype = Datatype::notificationParametersFloatingLimit,
    .typeName = "FloatingLimit",
    .fields =
        {
            Context<&BACnetNotificationParametersFloatingLimit::referenceValue>(0, "ReferenceValue")
                .LoggedAs("referenceValue"),
            StatusFlagsRow<&BACnetNotificationParametersFloatingLimit::statusFlags>(1),
            Context<&BACnetNotificationParametersFloatingLimit::setpointValue>(2, "SetpointValue")
                .LoggedAs("setpointValue"),
            Context<&BACnetNotificationParametersFloatingLimit::errorLimit>(3, "ErrorLimit").LoggedAs("errorLimit"),
        },
};

constinit const Schema BACnetNotificationParametersOutOfRange::kSchema{
    .name = "BACnetNotificationParametersOutOfRange",
    .datatype = Datatype::notificationParametersOutOfRange,
    .typeName = "OutOfRange",
    .fields = kOutOfRangeFields<BACnetNotificationParametersOutOfRange>,
};

constinit const Schema BACnetNotificationParametersDoubleOutOfRange::kSchema{
    .name = "BACnetNotificationParametersDoubleOutOfRange",
    .datatype = Datatype::notificationParametersDoubleOutOfRange,
    .typeName = "DoubleOutOfRange",
    .fields = kOutOfRangeFields<BACnetNotificationParametersDoubleOutOfRange>,
};

constinit const Schema BACnetNotificationParametersSignedOutOfRange::kSchema{
    .name = "BACnetNotificationParametersSignedOutOfRange",
    .datatype = Datatype::notificationParametersSignedOutOfRange,
    .typeName = "SignedOutOfRange",
    .fields = kOutOfRangeFields<BACnetNotificationParametersSignedOutOfRange>,
};

constinit const Schema BACnetNotificationParametersUnsignedOutOfRange::kSchema{
    .name = "BACnetNotificationParametersUnsignedOutOfRange",
    .datatype = Datatype::notificationParametersUnsignedOutOfRange,
    .typeName = "UnsignedOutOfRange",
    .fields = kOutOfRangeFields<BACnetNotificationParametersUnsignedOutOfRange>,
};

constinit const Schema BACnetNotificationParametersChangeOfLifeSafety::kSchema{
    .name = "BACnetNotificationParametersChangeOfLifeSafety",
    .datatype = Datatype::notificationParametersChangeOfLifeSafety,
    .typeName = "ChangeOfLifeSafety",
    .fields =
        {
            Context<&BACnetNotificationParametersChangeOfLifeSafety::newState>(0, "NewState")
                .LoggedAs("newState")
                .AtMost(UINT16_MAX, "newState value is above 65535: %u"),
            Context<&BACnetNotificationParametersChangeOfLifeSafety::newMode>(1, "NewMode")
                .LoggedAs("newMode")
                .AtMost(UINT16_MAX, "newMode value is above 65535: %u"),
            StatusFlagsRow<&BACnetNotificationParametersChangeOfLifeSafety::statusFlags>(2),
            Context<&BACnetNotificationParametersChangeOfLifeSafety::operationExpected>(3, "OperationExpected")
                .LoggedAs("operationExpected")
                .NotWithin(10, 63, "LifeSafetyOperation operationExpected value is in the reserved range (10-63): %u")
                .AtMost(UINT16_MAX, "LifeSafetyOperation operationExpected value is above 65535: %u"),
        },
};

constinit const Schema BACnetNotificationParametersBufferReady::kSchema{
    .name = "BACnetNotificationParametersBufferReady",
    .datatype = Datatype::notificationParametersBufferReady,
    .typeName = "BufferReady",
    .fields =
        {
            Context<&BACnetNotificationParametersBufferReady::bufferProperty>(0, "BufferProperty")
                .LoggedAs("bufferProperty"),
            Context<&BACnetNotificationParametersBufferReady::previousNotification>(1, "PreviousNotification")
                .LoggedAs("previousNotification"),
            Context<&BACnetNotificationParametersBufferReady::currentNotification>(2, "CurrentNotification")
                .LoggedAs("currentNotification"),
        },
};

constinit const Schema BACnetNotificationParametersUnsignedRange::kSchema{
    .name = "BACnetNotificationParametersUnsignedRange",
    .datatype = Datatype::notificationParametersUnsignedRange,
    .typeName = "UnsignedRange",
    .fields =
        {
            Context<&BACnetNotificationParametersUnsignedRange::exceedingValue>(0, "ExceedingValue")
                .LoggedAs("exceedingValue"),
            StatusFlagsRow<&BACnetNotificationParametersUnsignedRange::statusFlags>(1),
            Context<&BACnetNotificationParametersUnsignedRange::exceededLimit>(2, "ExceededLimit")
                .LoggedAs("exceededLimit"),
        },
};

constinit const Schema BACnetNotificationParametersAccessEvent::kSchema{
    .name = "BACnetNotificationParametersAccessEvent",
    .datatype = Datatype::notificationParametersAccessEvent,
    .typeName = "AccessEvent",
    .fields =
        {
            Context<&BACnetNotificationParametersAccessEvent::accessEvent>(0, "")
                .LoggedAs("accessEvent")
                .AtMost(UINT16_MAX, "accessEvent value is above 65535: %u"),
            StatusFlagsRow<&BACnetNotificationParametersAccessEvent::statusFlags>(1),
            Context<&BACnetNotificationParametersAccessEvent::accessEventTag>(2, "AccessEventTag")
                .LoggedAs("accessEventTag"),
            Context<&BACnetNotificationParametersAccessEvent::accessEventTime>(3, "AccessEventTime")
                .LoggedAs("accessEventTime"),
            Context<&BACnetNotificationParametersAccessEvent::accessCredential>(4, "AccessCredential")
                .LoggedAs("accessCredential"),
            Context<&BACnetNotificationParametersAccessEvent::authenticationFactor>(
                5, "", "Failed to decode a present authenticationFactor")
                .LoggedAs("authenticationFactor")
                .StrictlyOptionalBeforeAnyTag()
                .Records(RejectReason::invalidTag),
        },
};

constinit const Schema BACnetNotificationParametersChangeOfCharacterstring::kSchema{
    .name = "BACnetNotificationParametersChangeOfCharacterstring",
    .datatype = Datatype::notificationParametersChangeOfCharacterstring,
    .typeName = "ChangeOfCharacterstring",
    .fields =
        {
            Context<&BACnetNotificationParametersChangeOfCharacterstring::changedValue>(0, "ChangedValue")
                .LoggedAs("changedValue"),
            StatusFlagsRow<&BACnetNotificationParametersChangeOfCharacterstring::statusFlags>(1),
            Context<&BACnetNotificationParametersChangeOfCharacterstring::alarmValue>(2, "AlarmValue")
                .LoggedAs("alarmValue"),
        },
};

constinit const Schema BACnetNotificationParametersChangeOfTimer::kSchema{
    .name = "BACnetNotificationParametersChangeOfTimer",
    .datatype = Datatype::notificationParametersChangeOfTimer,
    .typeName = "ChangeOfTimer",
    .fields =
        {
            Context<&BACnetNotificationParametersChangeOfTimer::newState>(0, "NewState").LoggedAs("newState"),
            StatusFlagsRow<&BACnetNotificationParametersChangeOfTimer::statusFlags>(1),
            Context<&BACnetNotificationParametersChangeOfTimer::updateTime>(2, "UpdateTime").LoggedAs("updateTime"),
            Context<&BACnetNotificationParametersChangeOfTimer::lastStateChange>(
                3, "LastStateChange", "Failed to decode a present lastStateChange")
                .LoggedAs("lastStateChange")
                .StrictlyOptionalBeforeAnyTag()
                .Records(UnlessSet(RejectReason::invalidTag)),
            Context<&BACnetNotificationParametersChangeOfTimer::initialTimeout>(
                4, "InitialTimeout", "Failed to decode a present initialTimeout")
                .LoggedAs("initialTimeout")
                .StrictlyOptionalBeforeAnyTag()
                .Records(RejectReason::invalidTag),
            Context<&BACnetNotificationParametersChangeOfTimer::expirationTime>(
                5, "ExpirationTime", "Failed to decode a present expirationTime")
                .LoggedAs("expirationTime")
                .StrictlyOptionalBeforeAnyTag()
                .Records(RejectReason::invalidTag),
        },
};

}  // namespace QVRBACnetStack
