// Event notifications and their log records, acknowledgments, event information and life safety operations.

#include <gmock/gmock.h>

#include "stack/services/events/BACnetAcknowledgeAlarmRequest.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetGetEventInformationACK.h"
#include "stack/services/events/BACnetGetEventInformationRequest.h"
#include "stack/services/events/BACnetLifeSafetyOperationRequest.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"
#include "stack/types/logs/BACnetEventLogRecord.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::StartsWith;
using Confirmed = BACnetConfirmedEventNotificationRequest;
using Unconfirmed = BACnetUnconfirmedEventNotificationRequest;

// Process 1, Device 4, Analog Input 2; sequence number 16 and class 4; priority 100, out-of-range.
const std::string kWho = "09 01 1C 02 00 00 04 2C 00 00 00 02 ";
// Kept apart from the process, device and object so that a test can put another time stamp or
// another priority in its place.
const std::string kWhen = "3E 19 10 3F 49 04 ";
// Everything ahead of the optional message text. Tests append the rest, starting at tag 7 or,
// without a text, at tag 8.
const std::string kHead = kWho + kWhen + "59 64 69 05 ";
// Tag 12 around choice 5, out-of-range: the value 80.1 exceeds the limit 80.0, with the in-alarm
// flag set and a deadband of 1.0.
const std::string kValues = "CE 5E 0C 42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F CF";
// The full alarm: text "Hi" in character set 0, notify type alarm, acknowledgment required, from
// normal (0) to high-limit (3), then the values.
const std::string kAlarm = kHead + "7B 00 48 69 89 00 99 01 A9 00 B9 03 " + kValues;

// An empty text (79 00), a false (99 00) and the state normal (A9 00) all look like defaults. Each
// must come back when it was sent and stay out when it was not, so presence has to be stored apart
// from the value.
TEST(EventNotification, TellsAnAbsentFieldFromOneThatIsZero) {
  ExpectRoundTrips<Confirmed>({kAlarm, kHead + "89 00 B9 03", kHead + "79 00 89 00 B9 03", kHead + "89 00 99 00 B9 03",
                               kHead + "89 00 A9 00 B9 03", kHead + "89 02 B9 03"});
}

TEST(EventNotification, RefusesWhatIsOutOfRange) {
  // Fields are read in order, so several inputs end soon after the bad field. Numbers are refused
  // one past 16 bits, 01 00 00 for 65536, except the priority, which fails at 256, and the notify
  // type, which fails at 3.
  ExpectRefusals<Unconfirmed>({
      {"09 01 1C 00 00 00 04", "reject 6", "has object type=[0], not Device"},
      {kWho + kWhen + "5A 01 00 69 05 89 00 B9 03", "reject 6", "Priority [256]"},
      {kWho + kWhen + "59 FF 6B 01 00 00 89 00 B9 03", "reject 6", "Event Type [65536]"},
      {kHead + "89 03 B9 03", "reject 8", "Notify Type [3]"},
      {kHead + "89 00 AB 01 00 00 B9 03", "reject 6", "From State [65536]"},
      {kHead + "89 00 BB 01 00 00", "reject 6", "To State [65536]"},
      {kHead + "89 00 B9 03 C9 01", "reject 4", "eventValues (present but malformed)"},
      {kHead + "89 00 B9 03 CF", "reject 4", "eventValues (present but malformed)"},
      // A closing tag where an optional field may begin is that field, malformed.
      {kHead + "7F 89 00 B9 03", "reject 4", "messageText (present but malformed)"},
      {kHead + "89 00 9F B9 03", "reject 4", "ackRequired (present but malformed)"},
      {kHead + "89 00 AF B9 03", "reject 4", "fromState (present but malformed)"},
  });
}

TEST(EventNotification, AnAcknowledgmentDescribesNoTransition) {
  // Three parameters that an acknowledgment may not carry: ack required, from state and event
  // values.
  for (const std::string& rest : {std::string("99 00 B9 03"), std::string("A9 00 B9 03"), "B9 03 " + kValues}) {
    const std::string hex = kHead + "89 02 " + rest;
    // The same octets have two outcomes. The confirmed request is refused with reason 2,
    // inconsistent parameters; the unconfirmed one is decoded and keeps what was sent, but is
    // invalid and leaves a line in the log.
    ExpectRefusals<Confirmed>({{hex, "reject 2"}});
    LogCapture log;
    EXPECT_FALSE(Decoded<Unconfirmed>(hex).IsValid());
    EXPECT_THAT(log.Take(), testing::HasSubstr("decoded as sent"));
  }
}

TEST(EventNotification, KeepsAndFlagsATimeOutOfRange) {
  // The time choice 0C holds 0x19, which is hour 25. It is accepted and marked, not refused.
  const std::string hour25 = kWho + "3E 0C 19 00 00 00 3F 49 04 59 64 69 05 89 00 B9 03";
  // Asked of a clone, so the mark has to survive copying.
  EXPECT_TRUE(CloneOf(Decoded<Confirmed>(hour25))->HasOutOfRangeDateOrTime());
  EXPECT_FALSE(Decoded<Confirmed>(kAlarm).HasOutOfRangeDateOrTime());
}

TEST(EventNotification, IsBuiltFromTheRecordOfATransition) {
  BACnetStackEventNotificationParameters record;
  record.SetFields(ObjectType::analogInput, 2, 0, 4, EventType::outOfRange, NotifyType::alarm, EventState::highLimit,
                   "Hi", CharacterSet::utf8, 0);
  record.timestamp.SetSequenceNumber(16);
  record.fromState = EventState::normal;
  // A clone gives the record parameters of its own, as the decoded request they come from is a
  // temporary that ends with this statement.
  record.eventValues = CloneOf(*Decoded<Confirmed>(kAlarm).GetEventValues().GetNotificationParameters());
  // Captures by reference, so each call builds from the record as it stands then. MarkValid
  // follows only a successful set; a refused record would give an invalid request.
  const auto build = [&] {
    Unconfirmed request;
    if (request.SetEventNotificationRequest(1, 4, 100, true, record)) request.MarkValid();
    return request;
  };
  EXPECT_EQ(Encoded(build()), kAlarm);
  record.notifyType = NotifyType::ackNotification;
  // The record still has a from state and event values, and true is still passed, yet none of the
  // three is encoded: an acknowledgment takes just the text, its notify type and the to state.
  EXPECT_EQ(Encoded(build()), kHead + "7B 00 48 69 89 02 B9 03");
  record.messageText.assign(300, 'x');
  // A text of 300 characters is stored by this way of building, while the values in the next test
  // are refused at 256.
  EXPECT_EQ(build().GetMessageTextLength(), 300u);
}

TEST(EventNotification, IsBuiltFromValuesOrLeftEmpty) {
  const auto timestamp = BACnetTimeStamp::FromSequenceNumber(16);
  // Names the fields that are set, in the order of their declaration as C++ requires. Notify type,
  // from state and text are left out: the first is encoded as 00, alarm, and the other two do not
  // appear.
  Confirmed::Values values{.processIdentifier = 1,
                           .initiatingDevice = 4,
                           .eventObjectInstance = 2,
                           .timestamp = timestamp,
                           .notificationClass = 4,
                           .priority = 100,
                           .eventType = EventType::outOfRange,
                           .ackRequired = false,
                           .toState = EventState::highLimit};
  Confirmed request;
  EXPECT_TRUE(request.SetConfirmedEventNotificationRequest(values));
  EXPECT_EQ(Encoded(request), kHead + "89 00 99 00 B9 03");

  LogCapture log;
  const std::string tooLong(256, 'x');
  values.messageText = tooLong;
  EXPECT_FALSE(request.SetConfirmedEventNotificationRequest(values));
  // A refusal clears the request. The fields from the successful call before must not remain, or a
  // caller that ignores the result could send the old notification.
  EXPECT_TRUE(request.IsEqual(Confirmed()));
  // Without the long text the values are again those that passed, so the next refusal can come
  // from the notify type alone: ack required is still set, and an acknowledgment may not have it.
  values.messageText.reset();
  values.notifyType = NotifyType::ackNotification;
  EXPECT_FALSE(request.SetConfirmedEventNotificationRequest(values) || request.IsValid());
  log.Take();
}

// Encodes what was decoded and compares it with the form that was understood, which shows the text
// was dropped and the other fields were not. Exactly one message is expected, marked as
// information.
template <class Request>
void ExpectReadAsEmptyText(const std::string& sent, const std::string& understood) {
  LogCapture log;
  EXPECT_EQ(Encoded(Decoded<Request>(sent)), understood);
  EXPECT_THAT(log.TakeMessages(), ElementsAre(StartsWith("FYI: ")));
}

// Character sets 6, 7 and 8 are tried, one in each service. The text field shrinks to one octet,
// character set 0 without characters, as in 7B 06 48 69 becoming 79 00. The message is still
// accepted, since its other fields do not depend on the text.
TEST(EventServices, ReadATextInAReservedCharacterSetAsEmpty) {
  ExpectReadAsEmptyText<Confirmed>(kHead + "7B 06 48 69 89 00 B9 03", kHead + "79 00 89 00 B9 03");
  ExpectReadAsEmptyText<BACnetAcknowledgeAlarmRequest>("09 01 1C 00 00 00 02 29 03 3E 19 10 3F 4A 07 41 5E 19 11 5F",
                                                       "09 01 1C 00 00 00 02 29 03 3E 19 10 3F 49 00 5E 19 11 5F");
  ExpectReadAsEmptyText<BACnetLifeSafetyOperationRequest>("09 12 1A 08 41 29 04", "09 12 19 00 29 04");
}

TEST(AcknowledgeAlarm, NeedsAllItsFields) {
  ExpectRoundTrips<BACnetAcknowledgeAlarmRequest>({"09 01 1C 00 00 00 02 29 03 3E 19 10 3F 4A 00 41 5E 19 11 5F"});
  // The state is refused past 65535 before anything after it is read; the second input is sound
  // but ends where the source should begin.
  ExpectRefusals<BACnetAcknowledgeAlarmRequest>({
      {"09 01 1C 00 00 00 02 2B 01 00 00", "reject 6", "eventStateAcknowledged [65536]"},
      {"09 01 1C 00 00 00 02 29 03 3E 19 10 3F", "reject 5", "Failed to decode acknowledgmentSource"},
  });
}

TEST(GetEventInformation, RequestMayBeEmpty) {
  ExpectRoundTrips<BACnetGetEventInformationRequest>({"0C 00 00 00 02"});
  ExpectRefusals<BACnetGetEventInformationRequest>({{"0E 0F", "reject 4", "present but malformed"}});
  BACnetGetEventInformationRequest request;
  BACnetStackErrorContainer error;
  // Zero octets used is a success here, as the sole parameter is optional. The return value cannot
  // tell this from a refusal; the error container and IsValid can.
  EXPECT_EQ(request.Decode({}, error), 0u);
  EXPECT_TRUE(request.IsValid() && !error.IsSet() && !request.GetLastReceivedObjectIdentifier());
}

TEST(GetEventInformation, AckListsSummaries) {
  // Bit strings start with their count of unused bits: 05 60 leaves three bits, 011, for false,
  // true, true, and 05 E0 is true three times. The three time stamps and the priorities 15, 15 and
  // 20 (0x14) have the same order of transitions.
  const std::string summary =
      "0C 00 00 00 02 19 03 2A 05 60 3E 19 01 19 01 19 01 3F 49 00 5A 05 E0 6E 21 0F 21 0F 21 14 6F ";
  BACnetGetEventInformationACK ack;
  // A new acknowledgment can be sent as it is: an empty list still needs its opening and closing
  // tags, and more events defaults to false.
  EXPECT_EQ(Encoded(ack), "0E 0F 19 00");
  const auto stamp = BACnetTimeStamp::FromSequenceNumber(1);
  ack.InsertEventSummary(ObjectType::analogInput, 2, EventState::highLimit, {false, true, true}, {stamp, stamp, stamp},
                         NotifyType::alarm, {true, true, true}, {15, 15, 20});
  ack.SetMoreEvents(true);
  EXPECT_EQ(Encoded(ack), "0E " + summary + "0F 19 01");
  EXPECT_EQ(Rendered(ack), "GetEventInformationAck(<EventSummary>, MoreEvents[1])");

  ExpectRoundTrips<BACnetGetEventInformationACK>(
      {"0E 0F 19 00", "0E 0F 19 01", "0E " + summary + summary + "0F 19 01"});
  ExpectRefusals<BACnetGetEventInformationACK>({{"19 00", "reject 4", "did not receive an opening tag"},
                                                {"0E " + summary, "reject 5", "Failed to decode moreEvents"}});
}

TEST(LifeSafetyOperation, RecordsItsOwnReasons) {
  ExpectRoundTrips<BACnetLifeSafetyOperationRequest>({"09 12 1A 00 41 29 14", "09 12 1A 00 41 29 14 3C 05 40 00 01"});
  // The reason follows the kind of fault: 5 for a field that is missing, 6 for a number out of
  // range (01 11 70 is 70000) and 4 for a wrong tag. The object identifier is optional, but once
  // octets follow the operation they must be one; a Boolean-sized field or a bare closing tag is
  // not taken for its absence.
  ExpectRefusals<BACnetLifeSafetyOperationRequest>({
      {"19 00", "reject 5", "requesting-process-identifier"},
      {"09 12 29 04", "reject 5", "requesting-source"},
      {"09 12 19 00 2B 01 11 70", "reject 6", "above 65535: 70000"},
      {"09 12 19 00 29 04 39 01", "reject 4", "the present object-identifier"},
      {"09 12 19 00 29 04 3F", "reject 4", "the present object-identifier"},
  });
}

TEST(EventLogRecord, HoldsAStatusANotificationOrATimeChange) {
  // The three records share this time stamp and differ in the choice inside tag 1: tag 0 for a
  // status, tag 1 around a whole notification, tag 2 for a time change, where 45 61 00 00 is 3600
  // seconds.
  const std::string noon = "0E A4 7C 05 01 03 B4 0C 00 00 00 0F ";
  const std::string status = noon + "1E 0A 05 80 1F";
  const std::string timeChange = noon + "1E 2C 45 61 00 00 1F";
  const std::string notification = noon + "1E 1E " + kAlarm + " 1F 1F";
  ExpectRoundTrips<BACnetEventLogRecord>(
      {status, timeChange, notification, noon + "1E 1E " + kHead + "89 00 B9 03 1F 1F"});
  ExpectRefusals<BACnetEventLogDatum>({{"21 01", "reject 4", "Invalid BACnetEventLogDatum choice tag=[2]"}});

  const auto decoded = Decoded<BACnetEventLogRecord>(notification);
  // A copy, as the datum is changed below while the decoded record stays as it was.
  BACnetEventLogDatum datum = decoded.GetLogDatum();
  ASSERT_NE(datum.GetNotification(), nullptr);
  EXPECT_EQ(Encoded(*datum.GetNotification()), kAlarm);
  BACnetEventLogRecord record;
  EXPECT_TRUE(record.SetTimestamp(decoded.GetTimestamp()));
  // An empty datum is refused and leaves the record invalid, although its time stamp was accepted.
  EXPECT_FALSE(record.SetLogDatum({}) || record.IsValid());
  datum.SetTimeChange(3600);
  // A datum holds one choice at a time, so a new one removes the notification. Pointers taken from
  // GetNotification earlier must not be used after such a call.
  EXPECT_EQ(datum.GetNotification(), nullptr);
  record.SetLogDatum(datum);
  // A good datum after the refused one is enough to make the record encodable again.
  EXPECT_EQ(Encoded(record), timeChange);
  datum.SetLogStatus(BACnetLogStatus(true, false, false));
  record.SetLogDatum(datum);
  EXPECT_EQ(Encoded(record), status);
  EXPECT_FALSE(datum.SetLogStatus(BACnetLogStatus()));
  // A refused status still counts as the choice made. The datum does not fall back to the status
  // set before it, so encoding aborts and no outdated status goes out.
  EXPECT_EQ(datum.GetChoice(), BACnetEventLogDatum::logStatus);
  EXPECT_EQ(Encoded(datum), "abort 0");
}

}  // namespace
}  // namespace QVRBACnetStack
