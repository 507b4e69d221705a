/*
 * Drives the alarm acknowledgment and event information services with hex-encoded requests against
 * a fake host. A test first changes reliability or value to cause a transition, then acknowledges
 * it or reads the summaries, and compares the answer octet by octet or as an error class and code.
 * The fixture's clock matters throughout, because an acknowledgment has to repeat the timestamp of
 * the transition it refers to.
 */
#include "NotificationFixture.h"
#include "stack/services/events/BACnetGetEventInformationACK.h"

namespace QVRBACnetStack {
namespace {

using testing::EndsWith;
using testing::StartsWith;

// Adds request builders and a compact page reader to the shared fixture. The default
// acknowledgment names analog input 1 and a transition at noon, so it matches only if the clock
// has not been advanced before the change.
class AlarmServicesTest : public NotificationFixture {
 protected:
  static Text Acknowledgment(EventState state, const Text& timestamp = kNoon, const Text& object = "00 00 00 01") {
    // From the source "A\n".
    return "09 01 1C " + object + " 29 " + Octet(static_cast<size_t>(state)) + " 3E " + timestamp +
           " 3F 4B 00 41 0A 5E 19 01 5F";
  }
  Text Acknowledge(const Text& parameters) { return host.Request(ConfirmedService::acknowledgeAlarm, parameters); }
  Text Summarize(const Text& last = "") { return host.Request(ConfirmedService::getEventInformation, last); }

  // The objects of one page for a requester that takes 480 octets, as type:instance, then "more" if there are.
  Text Page(const Text& last = "") {
    // The second octet, 03, carries the 480-octet limit. The answer is decoded only if it is a
    // ComplexACK for invoke ID 1 and service 1D; errors and aborts come back as raw hex, so tests
    // can compare them directly.
    const Text answer = host.Ask("00 03 01 1D " + last);
    if (!answer.starts_with("30 01 1D ")) return answer;
    const auto ack = Decoded<BACnetGetEventInformationACK>(answer.substr(9));
    Texts objects;
    for (size_t position = 0; position < ack.GetEventSummaryCount(); ++position) {
      const BACnetObjectIdentifier object = ack.GetEventSummary(position)->GetObjectIdentifier();
      objects.push_back(std::to_string(static_cast<unsigned>(object.GetObjectType())) + ":" +
                        std::to_string(object.GetInstance()));
    }
    if (ack.GetMoreEvents()) objects.push_back("more");
    return Joined(objects);
  }

  void AddFaultyObject(BACnetObjectIdentifier object) {
    AddObject(object);
    host.Serve(object, PropertyId::presentValue, 1.0f);
    AddReporting(object);
    // Going to a nonzero reliability puts the object in fault, which is what gets it listed.
    Change(object, PropertyId::reliability, FakeHost::Enumerated{7});
  }
};

TEST_F(AlarmServicesTest, AFaultIsListedUntilItIsOverAndAcknowledged) {
  SetRecipients({To(Address(Mac(30)))});
  EXPECT_EQ(Summarize(), "0E 0F 19 00");

  ChangeReliability(7);
  // Repeating the same reliability is no new transition, so only one notification goes out.
  ChangeReliability(7);
  EXPECT_EQ(host.TakeSent().size(), 1u);
  // A0 holds the acknowledged flags 101: only the fault is still open, and only its timestamp, the
  // middle one, is set.
  EXPECT_EQ(Summarize(), "0E 0C 00 00 00 01 19 01 2A 05 A0 3E " + Joined({kNever, kNoon, kNever}) +
                             " 3F 49 00 5A 05 E0 6E 21 3F 21 40 21 C0 6F 0F 19 00");

  host.Advance(5);
  ChangeReliability(0);
  EXPECT_THAT(host.TakeApdus(), HasSubstr("69 13 89 00 99 00 A9 01 B9 00"));
  // Back to normal, state 00, but still listed because the fault remains unacknowledged.
  EXPECT_THAT(Summarize(), StartsWith("0E 0C 00 00 00 01 19 00 2A 05 A0"));

  // The SimpleACK is followed by a notification of the acknowledgment. Its timestamp is the
  // current time, 12:00:05, not the noon of the fault.
  EXPECT_EQ(
      host.Ask("00 05 07 00 " + Acknowledgment(EventState::fault)),
      "20 07 00 | 10 03 09 01 1C 02 05 EF 9E 2C 00 00 00 01 3E 2E A4 7C 05 01 03 B4 0C 00 05 00 2F 3F 49 05 59 40 "
      "69 13 89 02 B9 01");
  EXPECT_EQ(Summarize(), "0E 0F 19 00");
}

TEST_F(AlarmServicesTest, AnAcknowledgmentMustNameTheLatestTransition) {
  using enum EventState;
  device.AddObject({ObjectType::analogInput, 2});
  ChangeValue(60);
  // Object 3 doesn't exist, and object 2 exists without reporting. A wrong time gives 5/14, while
  // the right time with a state that doesn't fit gives 5/73. The last row passes although
  // highLimit was just acknowledged: repeating is allowed, and the general offnormal matches too.
  const std::pair<Text, Text> cases[] = {
      {Acknowledgment(highLimit, kNoon, "00 00 00 03"), "error 1/31"},
      {Acknowledgment(highLimit, kNoon, "00 00 00 02"), "error 1/74"},
      {Acknowledgment(highLimit, "19 01"), "error 5/14"},
      {Acknowledgment(highLimit, "2E A4 7C 05 01 03 B4 0B 3B 3B 00 2F"), "error 5/14"},
      {Acknowledgment(normal), "error 5/14"},
      {Acknowledgment(normal, kNever), "error 5/14"},
      {Acknowledgment(lowLimit), "error 5/73"},
      {Acknowledgment(EventState{64}), "error 5/73"},
      {Acknowledgment(highLimit), "ok"},
      {Acknowledgment(offnormal), "ok"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(Acknowledge(request), answer) << request;
  reporting.SetEventDetectionEnable(false);
  EXPECT_EQ(Acknowledge(Acknowledgment(highLimit)), "error 1/74");
}

TEST_F(AlarmServicesTest, TheHostMayRefuseAnAcknowledgment) {
  ChangeReliability(7);
  const std::pair<ErrorCode, Text> cases[] = {
      {ErrorCode::success, "error 5/29"},
      {ErrorCode::noAlarmConfigured, "error 1/74"},
      {ErrorCode::serviceRequestDenied, "error 5/29"},
  };
  // When the callback returns false, its code is sent with the matching class. success can't be
  // sent as an error, so it becomes 5/29.
  for (const auto& [code, answer] : cases) {
    host.callbacks.CallbackAcknowledgeAlarm = [&](uint32_t, const auto&, ErrorCode& error) {
      error = code;
      return false;
    };
    EXPECT_EQ(Acknowledge(Acknowledgment(EventState::fault)), answer);
  }
  // A refusal leaves the transition unacknowledged.
  EXPECT_FALSE(reporting.GetAckedTransitions()[EventTransition::toFault]);
  EXPECT_THAT(log.Take(), HasSubstr("acknowledgementSource=[A\\x0a]"));
}

TEST_F(AlarmServicesTest, TheAcknowledgmentOfAnUnreportedTransitionIsNotReportedEither) {
  SetRecipients({To(Address(Mac(30)))});
  // Switches off reporting for the middle transition, to fault; the acknowledgment is still
  // recorded but sends nothing beyond the SimpleACK.
  reporting.SetEventEnable({{true, false, true}});
  ChangeReliability(7);
  EXPECT_EQ(host.Ask("00 05 07 00 " + Acknowledgment(EventState::fault)), "20 07 00");
  EXPECT_TRUE(reporting.GetAckedTransitions()[EventTransition::toFault]);
}

TEST_F(AlarmServicesTest, EventInformationComesInPagesWithEnrollmentsLast) {
  for (uint32_t instance = 10; instance < 24; instance += 2) AddFaultyObject({ObjectType::analogInput, instance});
  EXPECT_EQ(Page(), "0:10 0:12 0:14 0:16 0:18 0:20 0:22");
  EXPECT_EQ(Page("0C 00 00 00 16"), "");
  // Hex 17 is instance 23, which doesn't exist and has nothing after it: unknown object. Instance
  // 22 above is the real last entry, so it gave an empty page instead.
  EXPECT_EQ(Page("0C 00 00 00 17"), "50 01 1D 91 01 91 1F");

  AddFaultyObject({ObjectType::pulseConverter, 1});
  AttachEventAlgorithm(AddEnrollment(Decoded<BACnetDeviceObjectPropertyReference>("0C 00 00 00 01 19 55")));
  // Keeps analog input 1 itself off the list, so the value change shows up only through the
  // enrollment that monitors it.
  reporting.SetEventDetectionEnable(false);
  ChangeValue(60);
  EXPECT_EQ(Page(), "0:10 0:12 0:14 0:16 0:18 0:20 0:22 more");
  // A missing object still marks a position: instance 19 resumes at 20. Enrollments, type 9,
  // follow type 24 despite the lower number, so 24:9 leads on to 9:2.
  EXPECT_EQ(Page("0C 00 00 00 13"), "0:20 0:22 24:1 9:2");
  EXPECT_EQ(Page("0C 06 00 00 09"), "9:2");
  EXPECT_EQ(Page("0C 02 40 00 01"), "9:2");
  EXPECT_EQ(Page("0C 02 40 00 03"), "50 01 1D 91 01 91 1F");

  // 50 octets hold no summary.
  EXPECT_EQ(host.Ask("00 00 01 1D"), "71 01 04");
  // Without its notification class the event is still listed, with all three priorities given as
  // 255.
  device.DeleteObject(kClassObject);
  EXPECT_THAT(Summarize(), EndsWith("6E 21 FF 21 FF 21 FF 6F 0F 19 00"));
}

}  // namespace
}  // namespace QVRBACnetStack
