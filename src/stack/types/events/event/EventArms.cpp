/*
 * States for each event arm except Extended which member travels under which context tag, and the
 * names it is rendered and logged by. There is no coding logic here: the tables bind tags to
 * members at compile time, and the generic codec works from them. The tag numbers are part of the
 * BACnet wire format, so changing one breaks exchange with other devices. Tags count from 0 within
 * each arm, inside the opening and closing tag that the wrapper adds. Rows that several arms have
 * in common come from the templates at the top.
 */
#include "stack/types/events/event/EventArms.h"

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

// For arms whose tag 0 is a delay. The arm must have a member called timeDelay, or the
// instantiation fails to compile.
template <class Arm>
constexpr Field TimeDelayRow() {
  return Context<&Arm::timeDelay>(0, "TimeDelay").LoggedAs("timeDelay");
}

// One list serves four arms because they name these members alike and number them 0 to 3; the type
// of the limits comes from the member each arm declares. It is a variable at namespace scope for a
// reason: copying an initializer_list does not copy its elements, so the array behind it must
// outlive the schemas that refer to it.
template <class Arm>
constexpr std::initializer_list<Field> kOutOfRangeFields = {
    TimeDelayRow<Arm>(),
    Context<&Arm::lowLimit>(1, "LowLimit").LoggedAs("lowLimit"),
    Context<&Arm::highLimit>(2, "HighLimit").LoggedAs("highLimit"),
    Context<&Arm::deadband>(3, "Deadband").LoggedAs("deadband"),
};

using CovCriteria = BACnetEventParameterChangeOfValueCovCriteria;

}  // namespace

// The rows stand under arms and not under fields because this is a CHOICE: either the bitmask or
// the increment travels, and a value with neither is refused with the noArm line.
constinit const Schema CovCriteria::kSchema{
    .name = "BACnetEventParameterChangeOfValueCovCriteria",
    .datatype = Datatype::eventParameterChangeOfValueCovCriteria,
    .typeName = "CovCriteria",
    .arms =
        {
            Context<&CovCriteria::bitmask>(0, "Bitmask").LoggedAs("bitmask"),
            Context<&CovCriteria::referencedPropertyIncrement>(1, "ReferencedPropertyIncrement")
                .LoggedAs("referencedPropertyIncrement"),
        },
    .badTag = {"Failed to decode tag", UnlessSet(RejectReason::invalidTag)},
    .unknownArm = "invalid tag for %s",
    .noArm = "Invalid %s, must have bitmask or referencedPropertyIncrement",
    .comparesEveryArm = true,
};

// The bitmask picks the bits that count before the value is compared with the list. With mask
// 1100, a monitored 1011 becomes 1000 and matches a listed 1000.
constinit const Schema BACnetEventParameterChangeOfBitstring::kSchema{
    .name = "BACnetEventParameterChangeOfBitstring",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfBitstring",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfBitstring>(),
            Context<&BACnetEventParameterChangeOfBitstring::bitmask>(1, "Bitmask").LoggedAs("bitmask"),
            Context<&BACnetEventParameterChangeOfBitstring::listOfBitstringValues>(2, "ListOfBitstringValues")
                .LoggedAs("listOfBitstringValues"),
        },
};

constinit const Schema BACnetEventParameterChangeOfState::kSchema{
    .name = "BACnetEventParameterChangeOfState",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfState",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfState>(),
            Context<&BACnetEventParameterChangeOfState::listOfValues>(1, "ListOfValues").LoggedAs("listOfValues"),
        },
};

// The criteria bring their own tags 0 and 1, which are nested inside tag 1 of this arm and so do
// not clash with timeDelay at 0.
constinit const Schema BACnetEventParameterChangeOfValue::kSchema{
    .name = "BACnetEventParameterChangeOfValue",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfValue",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfValue>(),
            Context<&BACnetEventParameterChangeOfValue::covCriteria>(1, "CovCriteria").LoggedAs("covCriteria"),
        },
};

// The reference names the property whose value is compared with the commanded one; the arm carries
// no limit or list of its own.
constinit const Schema BACnetEventParameterCommandFailure::kSchema{
    .name = "BACnetEventParameterCommandFailure",
    .datatype = Datatype::eventParameter,
    .typeName = "CommandFailure",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterCommandFailure>(),
            Context<&BACnetEventParameterCommandFailure::feedbackPropertyReference>(1, "FeedbackPropertyReference")
                .LoggedAs("feedbackPropertyReference"),
        },
};

// The limits are distances from the setpoint, not absolute values. With a setpoint of 20,
// lowDiffLimit 2 and highDiffLimit 3, the normal band runs from 18 to 23. The extra reference at
// tag 1 moves the limits to 2 and 3 and the deadband to 4, so the shared out-of-range rows do not
// fit.
constinit const Schema BACnetEventParameterFloatingLimit::kSchema{
    .name = "BACnetEventParameterFloatingLimit",
    .datatype = Datatype::eventParameter,
    .typeName = "FloatingLimit",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterFloatingLimit>(),
            Context<&BACnetEventParameterFloatingLimit::setpointReference>(1, "SetpointReference")
                .LoggedAs("setpointReference"),
            Context<&BACnetEventParameterFloatingLimit::lowDiffLimit>(2, "LowDiffLimit").LoggedAs("lowDiffLimit"),
            Context<&BACnetEventParameterFloatingLimit::highDiffLimit>(3, "HighDiffLimit").LoggedAs("highDiffLimit"),
            Context<&BACnetEventParameterFloatingLimit::deadband>(4, "Deadband").LoggedAs("deadband"),
        },
};

// Here the limits are absolute. With highLimit 80 and deadband 2, a value that went above 80 has
// to fall below 78 to count as normal again.
constinit const Schema BACnetEventParameterOutOfRange::kSchema{
    .name = "BACnetEventParameterOutOfRange",
    .datatype = Datatype::eventParameter,
    .typeName = "OutOfRange",
    .fields = kOutOfRangeFields<BACnetEventParameterOutOfRange>,
};

// The template argument has to name the class whose schema this is. The lists of all four arms
// have the same type, so the compiler would accept another arm's list, whose rows point to the
// members of that other class.
constinit const Schema BACnetEventParameterDoubleOutOfRange::kSchema{
    .name = "BACnetEventParameterDoubleOutOfRange",
    .datatype = Datatype::eventParameter,
    .typeName = "DoubleOutOfRange",
    .fields = kOutOfRangeFields<BACnetEventParameterDoubleOutOfRange>,
};

constinit const Schema BACnetEventParameterSignedOutOfRange::kSchema{
    .name = "BACnetEventParameterSignedOutOfRange",
    .datatype = Datatype::eventParameter,
    .typeName = "SignedOutOfRange",
    .fields = kOutOfRangeFields<BACnetEventParameterSignedOutOfRange>,
};

constinit const Schema BACnetEventParameterUnsignedOutOfRange::kSchema{
    .name = "BACnetEventParameterUnsignedOutOfRange",
    .datatype = Datatype::eventParameter,
    .typeName = "UnsignedOutOfRange",
    .fields = kOutOfRangeFields<BACnetEventParameterUnsignedOutOfRange>,
};

// Two lists of alarm values follow each other, and the tags 1 and 2 are what tells them apart on
// the wire.
constinit const Schema BACnetEventParameterChangeOfLifeSafety::kSchema{
    .name = "BACnetEventParameterChangeOfLifeSafety",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfLifeSafety",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfLifeSafety>(),
            Context<&BACnetEventParameterChangeOfLifeSafety::listOfLifeSafetyAlarmValues>(1,
                                                                                          "ListOfLifeSafetyAlarmValues")
                .LoggedAs("listOfLifeSafetyAlarmValues"),
            Context<&BACnetEventParameterChangeOfLifeSafety::listOfAlarmValues>(2, "ListOfAlarmValues")
                .LoggedAs("listOfAlarmValues"),
            Context<&BACnetEventParameterChangeOfLifeSafety::modePropertyReference>(3, "ModePropertyReference")
                .LoggedAs("modePropertyReference"),
        },
};

// Tag 0 is the threshold, as this arm works by record counts and has no delay. With a threshold of
// 50 and a previous count of 1000, a notification is due once the count reaches 1050.
constinit const Schema BACnetEventParameterBufferReady::kSchema{
    .name = "BACnetEventParameterBufferReady",
    .datatype = Datatype::eventParameter,
    .typeName = "BufferReady",
    .fields =
        {
            Context<&BACnetEventParameterBufferReady::notificationThreshold>(0, "NotificationThreshold")
                .LoggedAs("notificationThreshold"),
            Context<&BACnetEventParameterBufferReady::previousNotificationCount>(1, "PreviousNotificationCount")
                .LoggedAs("previousNotificationCount"),
        },
};

// Has limits but no deadband, so it lists its rows itself; the shared list would demand a deadband
// member.
constinit const Schema BACnetEventParameterUnsignedRange::kSchema{
    .name = "BACnetEventParameterUnsignedRange",
    .datatype = Datatype::eventParameter,
    .typeName = "UnsignedRange",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterUnsignedRange>(),
            Context<&BACnetEventParameterUnsignedRange::lowLimit>(1, "LowLimit").LoggedAs("lowLimit"),
            Context<&BACnetEventParameterUnsignedRange::highLimit>(2, "HighLimit").LoggedAs("highLimit"),
        },
};

// Has no delay either: tag 0 is the list of access events.
constinit const Schema BACnetEventParameterAccessEvent::kSchema{
    .name = "BACnetEventParameterAccessEvent",
    .datatype = Datatype::eventParameter,
    .typeName = "AccessEvent",
    .fields =
        {
            Context<&BACnetEventParameterAccessEvent::listOfAccessEvents>(0, "ListOfAccessEvents")
                .LoggedAs("listOfAccessEvents"),
            Context<&BACnetEventParameterAccessEvent::accessEventTimeReference>(1, "AccessEventTimeReference")
                .LoggedAs("accessEventTimeReference"),
        },
};

// This listOfAlarmValues has tag 1, while the member of the same name in the life safety arm has
// tag 2.
constinit const Schema BACnetEventParameterChangeOfCharacterstring::kSchema{
    .name = "BACnetEventParameterChangeOfCharacterstring",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfCharacterstring",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfCharacterstring>(),
            Context<&BACnetEventParameterChangeOfCharacterstring::listOfAlarmValues>(1, "ListOfAlarmValues")
                .LoggedAs("listOfAlarmValues"),
        },
};

// Does not use StatusFlagsRow, which would log the field as statusFlags; these flags are a
// selection of which ones to watch, not a status.
constinit const Schema BACnetEventParameterChangeOfStatusFlags::kSchema{
    .name = "BACnetEventParameterChangeOfStatusFlags",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfStatusFlags",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfStatusFlags>(),
            Context<&BACnetEventParameterChangeOfStatusFlags::selectedFlags>(1, "").LoggedAs("selectedFlags"),
        },
};

// The delay is the whole content, yet the arm still travels between an opening and a closing tag,
// unlike the none arm.
constinit const Schema BACnetEventParameterChangeOfDiscreteValue::kSchema{
    .name = "BACnetEventParameterChangeOfDiscreteValue",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfDiscreteValue",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfDiscreteValue>(),
        },
};

constinit const Schema BACnetEventParameterChangeOfTimer::kSchema{
    .name = "BACnetEventParameterChangeOfTimer",
    .datatype = Datatype::eventParameter,
    .typeName = "ChangeOfTimer",
    .fields =
        {
            TimeDelayRow<BACnetEventParameterChangeOfTimer>(),
            Context<&BACnetEventParameterChangeOfTimer::alarmValues>(1, "AlarmValues").LoggedAs("alarmValues"),
            Context<&BACnetEventParameterChangeOfTimer::updateTimeReference>(2, "UpdateTimeReference")
                .LoggedAs("updateTimeReference"),
        },
};

// The wrapper creates this arm and holds it without decoding or setting anything in it, and its
// Encode refuses an arm that is not valid. The arm therefore has to be valid from the start, with
// no fields. The wrapper itself writes the empty context tag that stands for it.
constinit const Schema BACnetEventParameterNone::kSchema{
    .name = "BACnetEventParameterNone",
    .datatype = Datatype::eventParameter,
    .typeName = "None",
    .mayBeEmpty = true,
    .validWhenReset = true,
};

}  // namespace QVRBACnetStack
