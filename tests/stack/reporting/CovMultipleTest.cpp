/*
 * Sends hex requests that subscribe to several properties at once, and compares the device's
 * answers and notifications with hex built by the same small helpers. A request enters the
 * device's table through Subscribe or host.Ask; a changed value or the passing of time then makes
 * the device send, and After and its relatives collect the result. The fixture has drained what
 * was sent before a test begins, so an empty string means that nothing went out since the last
 * collection. The last tests make allocations fail or call the message generator directly, to see
 * which changes stay queued.
 */
#include "allocator/FailingAllocator.h"
#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/reporting/CovFixture.h"
#include "stack/reporting/cov/BACnetStackCOVNotificationQueue.h"
#include "stack/reporting/cov/CovSubscriber.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;

class CovMultiple : public CovFixture {
 protected:
  // Unconfirmed, for 100 seconds, with a delay of 10.
  static constexpr const char* kTerms = "19 00 29 64 39 0A";
  // Neither a lifetime nor a delay follows the flag, and their absence is what makes a request a
  // cancellation.
  static constexpr const char* kCancel = "19 00";
  static constexpr const char* kValue = "0E 09 55 0F 29 00";
  static constexpr const char* kTimestampedValue = "0E 09 55 0F 29 01";
  // The leading space lets the flags follow another reference directly; where they come first in
  // an expected list, kFlags + 1 skips it.
  static constexpr const char* kFlags = " 0E 09 6F 0F 29 00";

  CovMultiple() { AllowSubscribing(kInput, {statusFlags}); }

  // An object with its references, or with its values.
  static std::string Of(BACnetObjectIdentifier object, const std::string& list) {
    return "0C " + Id(object) + " 1E " + list + " 1F";
  }
  // The process identifier is written with a fixed length of one octet, so `process` has to stay
  // below 256.
  static std::string Apdu(const std::string& objects, const std::string& terms = kTerms, size_t process = 1) {
    return "00 05 01 1E 09 " + Octet(process) + " " + terms + " 4E " + objects + " 4F";
  }
  // The answer, without the notification that follows it.
  std::string Subscribe(const std::string& objects, const std::string& terms = kTerms, size_t process = 1) {
    // An answer without a separator gives npos, and substr then returns all of it, so errors come
    // through whole. The notification that is cut off has been collected already and cannot turn
    // up in a later comparison.
    const std::string sent = host.Ask(Apdu(objects, terms, process));
    return sent.substr(0, sent.find(" | "));
  }

  // Pass `second` only if some value in the list carries a time: the stamp is then that of the
  // latest change among them, as noon plus that many seconds. The remaining lifetime is written as
  // one octet, so it has to stay below 256.
  static std::string Notification(const std::string& objects, size_t timeRemaining = 100,
                                  std::optional<size_t> second = {}) {
    const std::string timestamp = second ? " 3E A4 7C 05 01 03 B4 0C 00 " + Octet(*second) + " 00 3F" : "";
    return "10 0B 09 01 1C 02 05 EF 9E 29 " + Octet(timeRemaining) + timestamp + " 4E " + objects + " 4F";
  }
  static std::string ValueAt(float value, size_t second) {
    return Value(presentValue, Real(value)) + " 3C 0C 00 " + Octet(second) + " 00";
  }
  std::string ReadList() { return host.Read(FakeHost::kDeviceObject, activeCovMultipleSubscriptions); }

  BACnetStackActiveCOVMultipleSubcriptions& table = device.GetTables().covMultipleSubscriptions;
};

TEST_F(CovMultiple, ThePropertiesBeforeTheFirstFailureAreSubscribedAndReported) {
  // The third reference, 6C, does not exist on the input, and the error names it. The two before
  // it stay subscribed all the same, so the error is followed by their first notification.
  EXPECT_EQ(host.Ask(Apdu(Of(kInput, kValue + std::string(kFlags) + " 0E 09 6C 0F 29 00"))),
            "50 01 1E 1E 0C 00 00 00 01 1E 09 6C 1F 2E 91 02 91 20 2F 1F | " +
                Notification(Of(kInput, Value(presentValue, Real(20)) + " " + Value(statusFlags, "82 04 00"))));
  EXPECT_EQ(AfterValue(20), "");
  EXPECT_EQ(AfterValue(21), Notification(Of(kInput, Value(presentValue, Real(21)))));
}

TEST_F(CovMultiple, ARefusedRequestGetsItsErrorAndChangesNothing) {
  constexpr BACnetObjectIdentifier kOther{ObjectType::analogInput, 2};
  AddObject(kOther);
  AddArray();
  // In turn: a lifetime of 0, one of 28,801 seconds, a delay of 3,601 seconds with a lifetime of
  // 28,800, and a delay as long as the lifetime. The error stands in tag 0, without a reference,
  // because the terms are refused before any single property is to blame.
  for (const char* terms : {"29 00 39 00", "2A 70 81 39 00", "2A 70 80 3A 0E 11", "29 0A 39 0A"}) {
    EXPECT_EQ(host.Ask(Apdu(Of(kInput, kValue), std::string("19 00 ") + terms)), "50 01 1E 0E 91 05 91 25 0F") << terms;
  }
  // Lifetime and delay go together: either one alone is rejected with reason 5, a missing
  // parameter.
  EXPECT_EQ(host.Ask(Apdu(Of(kInput, kValue), "19 00 29 64")), "60 01 05");
  EXPECT_EQ(host.Ask(Apdu(Of(kInput, kValue), "19 00 39 0A")), "60 01 05");
  // A lifetime says that this is no cancellation, which alone may leave out the flag (clause 13.16.1).
  EXPECT_EQ(host.Ask(Apdu(Of(kInput, kValue), "29 64 39 0A")), "60 01 05");
  // With no terms at all this is a cancellation, which succeeds even though nothing is subscribed.
  EXPECT_EQ(host.Ask(Apdu(Of(kInput, kValue), "")), "20 01 1E");

  const struct {
    BACnetObjectIdentifier object;
    std::string property, increment, error;
  } kCases[] = {{{ObjectType::analogInput, 9}, "09 55", "", "91 01 91 1F"},
                {kOther, "09 55", "", "91 01 91 2D"},
                {kInput, "09 4D", "", "91 02 91 2C"},
                {kInput, "09 55 19 01", "", "91 02 91 32"},
                {kLoad, "09 DD 19 03", "", "91 02 91 2A"},
                {kInput, "09 55", "1C BF 80 00 00", "91 02 91 25"},
                {kLoad, "09 DD", "1C 7F C0 00 00", "91 02 91 25"}};
  // Here the error stands in tag 1 and repeats the object and the reference, with the array index
  // if one was given. The last two cases are an increment of -1 and one that is not a number.
  for (const auto& [object, property, increment, error] : kCases) {
    EXPECT_EQ(host.Ask(Apdu(Of(object, "0E " + property + " 0F " + increment + " 29 00"))),
              "50 01 1E 1E " + Of(object, property) + " 2E " + error + " 2F 1F");
  }
  EXPECT_EQ(ReadList(), "");
}

TEST_F(CovMultiple, AReferenceThatCannotBeStoredIsNotAcknowledged) {
  const std::string noSpace = "50 01 1E 1E " + Of(kInput, "09 55") + " 2E 91 03 91 13 2F 1F";
  for (size_t process = 1; process <= 10; ++process)
    EXPECT_EQ(Subscribe(Of(kInput, kValue), kTerms, process), "20 01 1E");
  // Ten subscribers hold the same property, so the eleventh finds no room, while the tenth can
  // still renew because it needs no new place.
  EXPECT_EQ(host.Ask(Apdu(Of(kInput, kValue), kTerms, 11)), noSpace);
  EXPECT_EQ(Subscribe(Of(kInput, kValue), kTerms, 10), "20 01 1E");

  // One place is left, and a reference that is named twice takes it once.
  EXPECT_EQ(Subscribe("", kCancel, 10), "20 01 1E");
  // Nine references remain after the cancellation. The first mention of the flags takes the tenth
  // place, the second mention finds it taken by itself, and only the value is refused.
  table.SetTotalLimit(10);
  EXPECT_EQ(Subscribe(Of(kInput, std::string(kFlags) + kFlags + " " + kValue), kTerms, 11), noSpace);
  EXPECT_EQ(table.GetReferenceCount(), 10u);
}

TEST_F(CovMultiple, TimestampedChangesWaitForTheDelayOrForTheSixteenth) {
  Subscribe(Of(kInput, kTimestampedValue));
  EXPECT_EQ(AfterValue(21), "");
  host.Advance(3);
  EXPECT_EQ(AfterValue(22), "");
  EXPECT_EQ(AfterSeconds(6), "");
  // The change at second 0 sets the deadline at second 10, and the one at second 3 does not push
  // it back. Each value keeps its own time, while the notification bears the later one, 3.
  EXPECT_EQ(AfterSeconds(1), Notification(Of(kInput, ValueAt(21, 0) + " " + ValueAt(22, 3)), 90, 3));

  std::string values;
  for (float value = 1; value < 16; ++value) {
    EXPECT_EQ(AfterValue(value), "");
    values += ValueAt(value, 10) + " ";
  }
  // The clock has stood at second 10 since the first of these changes, so it is the sixteenth
  // alone that sends them. Nothing may follow when the delay would have run out, as the queue is
  // empty by then.
  EXPECT_EQ(AfterValue(16), Notification(Of(kInput, values + ValueAt(16, 10)), 90, 10));
  EXPECT_EQ(AfterSeconds(20), "");
}

TEST_F(CovMultiple, AnUrgentChangeTakesTheWaitingOnesAlong) {
  AttachEventAlgorithm(AddReporting()).timeDelay = 2;
  Subscribe(Of(kInput, kTimestampedValue + std::string(kFlags)));
  EXPECT_EQ(AfterValue(60), "");
  // The flags were subscribed without a time stamp, so they do not wait. The alarm comes at second
  // 2 and takes along the value from second 0, eight seconds before it was due; the stamp is 0
  // because only the value has a time.
  EXPECT_EQ(AfterSeconds(2), Notification(Of(kInput, ValueAt(60, 0) + " " + Value(statusFlags, "82 04 80")), 98, 0));
}

TEST_F(CovMultiple, ARenewalBringsTheDeadlineForwardButNeverBack) {
  Subscribe(Of(kInput, kTimestampedValue));
  ChangeValue(21);
  EXPECT_EQ(host.Ask(Apdu("", "19 00 29 64 39 04")), "20 01 1E");
  // The first renewal cuts the delay from 10 to 4 seconds, and this one, with a lifetime of 200
  // and a delay of 50, leaves that deadline alone. The change therefore goes out at second 4 with
  // 200 - 4 = 196 seconds left, though the clock was moved by 1000 seconds in between.
  Subscribe("", "19 00 29 C8 39 32");
  EXPECT_EQ(AfterSeconds(3), "");
  SetClockForward();
  EXPECT_EQ(AfterSeconds(1), Notification(Of(kInput, ValueAt(21, 0)), 196, 0));
}

TEST_F(CovMultiple, AContextIsListedUntilItIsCancelledOrExpires) {
  const std::string subscriber = "0E 0E 1E 21 00 65 06 C0 A8 01 14 BA C0 1F 0F 19 01 0F 19 00 ";
  Give(kInput, covIncrement, 0.5f);
  Subscribe(Of(kInput, kTimestampedValue + std::string(kFlags)));
  EXPECT_EQ(ReadList(), subscriber + "29 64 39 0A 4E " +
                            Of(kInput, "0E 09 55 0F 1C 3F 00 00 00 29 01" + std::string(kFlags)) + " 4F");

  // Another peer does not cancel it; this one does with either flag.
  AskFrom(kSecondPeer, "01 04 " + Apdu("", kCancel));
  ChangeValue(30);
  // The change to 30 is still waiting at this point. It has to go together with its reference, or
  // it would be sent when the delay ends.
  Subscribe(Of(kInput, kValue), "19 01");
  EXPECT_EQ(AfterSeconds(100), "");
  // At second 100 the context is still listed, with 0 seconds left; it disappears one second
  // later.
  EXPECT_EQ(ReadList(), subscriber + "29 00 39 0A 4E " + Of(kInput, kFlags + 1) + " 4F");
  host.Advance(1);
  EXPECT_EQ(ReadList(), "");

  Subscribe(Of(kInput, kValue));
  Subscribe(Of(kInput, kValue), kCancel);
  EXPECT_TRUE(table.IsEmpty());
}

TEST_F(CovMultiple, ACancellationReachesEveryContextOfTheSubscriberWhateverFlagItCarries) {
  const std::string confirmed = "19 01 29 64 39 0A";
  for (const char* cancel : {"", kCancel, "19 01"}) {
    SCOPED_TRACE(cancel);
    EXPECT_EQ(Subscribe(Of(kInput, kValue)), "20 01 1E");
    // The flag is part of what tells two contexts apart, so this one is added beside the
    // unconfirmed one: 1 + 2 = 3 references. Cancelling the value takes it from both and leaves
    // the flags, and a cancellation without objects removes those too.
    EXPECT_EQ(Subscribe(Of(kInput, kValue + std::string(kFlags)), confirmed), "20 01 1E");
    EXPECT_EQ(table.GetReferenceCount(), 3u);
    EXPECT_EQ(Subscribe(Of(kInput, kValue), cancel), "20 01 1E");
    EXPECT_EQ(table.GetReferenceCount(), 1u);
    EXPECT_EQ(Subscribe("", cancel), "20 01 1E");
    EXPECT_TRUE(table.IsEmpty());
  }
}

TEST_F(CovMultiple, TheObjectsIncrementAndPeriodApply) {
  AddMeter();
  Subscribe(Of(kMeter, kValue));
  EXPECT_EQ(After(kMeter, presentValue, 20.4f), "");
  EXPECT_EQ(After(kMeter, presentValue, 20.5f), Notification(Of(kMeter, Value(presentValue, Real(20.5f)))));
  EXPECT_EQ(After(kMeter, presentValue, 20.6f), "");
  EXPECT_EQ(AfterSeconds(9), "");
  EXPECT_EQ(AfterSeconds(1), Notification(Of(kMeter, Value(presentValue, Real(20.6f))), 90));
  // The periodic notification made 20.6 the value to compare with, so 21.0 is only 0.4 away.
  // Measured from 20.5, the last value sent for a change, it would have reached the increment.
  EXPECT_EQ(After(kMeter, presentValue, 21.0f), "");
}

TEST_F(CovMultiple, APeriodicValueThatCannotBeReadIsLoggedByTheUpdateThatReadsIt) {
  AddMeter();
  Subscribe(Of(kMeter, kValue));
  // The error is served without announcing a change, so the read that fails is the one the period
  // causes ten seconds later.
  host.Serve(kMeter, presentValue, ErrorCode::deviceBusy);
  log.Take();
  EXPECT_EQ(AfterSeconds(10), "");
  EXPECT_EQ(ReporterOf(log.Take(), "Failed to get the updated value"),
            "QVRBACnetStack::BACnetBusinessLogic::UpdateCOVMultipleSubscriptions");
}

TEST_F(CovMultiple, AnArrayIsWatchedAsAWholeOrByElement) {
  AddArray();
  // The whole array is watched with an increment of 5, element 2 without one. Moving element 1
  // from 10 to 14 is too little for the first; 21 in element 2 concerns only the second; 25 is 5
  // away from the 20 that the whole array last reported, so both are sent.
  EXPECT_EQ(Subscribe(Of(kLoad, "0E 09 DD 0F 1C 40 A0 00 00 29 00 0E 09 DD 19 02 0F 29 00")), "20 01 1E");
  ChangeElement(1, 14);
  EXPECT_EQ(host.TakeApdus(), "");
  ChangeElement(2, 21);
  EXPECT_EQ(host.TakeApdus(), Notification(Of(kLoad, Value(shedLevels, "21 15", 2))));
  ChangeElement(2, 25);
  EXPECT_EQ(host.TakeApdus(),
            Notification(Of(kLoad, Value(shedLevels, "21 0E 21 19") + " " + Value(shedLevels, "21 19", 2))));
  host.Serve(kLoad, shedLevels, 26u, 3);
  // Index 0 is the length. A third element is a change of the array whatever the increment, but
  // none of element 2.
  ChangeElement(0, 3);
  EXPECT_EQ(host.TakeApdus(), Notification(Of(kLoad, Value(shedLevels, "21 0E 21 19 21 1A"))));
}

TEST_F(CovMultiple, TheQueueIsSplitToFitTheSubscriberAndAValueThatNeverFitsIsDropped) {
  AllowSubscribing(kInput, {description});
  host.Serve(kInput, description, std::string("short"));
  // Confirmed, and at most 128 octets.
  host.Ask("00 01" +
           Apdu(Of(kInput, kTimestampedValue + std::string(" 0E 09 1C 0F 29 01")), "19 01 29 64 39 0A").substr(5));
  // Acknowledges the first notification, which had invoke ID 0, so the frames below count from 1.
  host.Ask("20 00 1F");
  Change(kInput, description, std::string(120, 'x'));
  // The description and these 15 values make 16 waiting changes, which are sent without any delay.
  // The limit of 124 in the log is 128 less the 4 octets that head a confirmed request.
  for (float value = 1; value <= 15; ++value) ChangeValue(value);
  EXPECT_THAT(log.Take(), HasSubstr("more than the 124 a notification to this subscriber can carry - dropping it"));

  constexpr size_t kLinkAndNetworkHeaders = 6;
  std::string values;
  size_t invokeId = 0;
  for (const FakeHost::Frame& frame : host.TakeSent()) {
    EXPECT_LE(frame.octets.size(), kLinkAndNetworkHeaders + 128);
    const std::string hex = frame.Hex();
    EXPECT_THAT(hex, HasSubstr("01 04 00 05 " + Octet(++invokeId) + " 1F"));
    // Cuts out the values between the first reference and the closing tags. Joined over all frames
    // they must equal the full list, so a value that is lost, repeated or out of order at a split
    // shows up.
    const size_t start = hex.find("09 55 2E");
    values += hex.substr(start, hex.rfind("1F 4F") - start);
  }
  std::string expected;
  for (float value = 1; value <= 15; ++value) expected += ValueAt(value, 0) + " ";
  EXPECT_EQ(values, expected);
  EXPECT_GT(invokeId, 1u);
}

// Whichever allocation fails while waiting changes are sent, each is sent once: in the notification that ran out of
// memory or, left queued, in the next one, unless a line says that it was dropped or not sent with its notification.
TEST_F(CovMultiple, AWaitingChangeThatRunsOutOfMemoryIsSentLaterUnlessALineSaysOtherwise) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail";
  // A pass takes 20 seconds and there are fewer than 300 of them, so at most 6,000 seconds go by
  // and the subscription outlives the loop.
  Subscribe(Of(kInput, kTimestampedValue), "19 00 2A 27 10 39 0A");  // for 10,000 seconds
  const auto count = [](const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
  };
  float value = 30;
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // New values in each pass make sure that a match in the sent octets belongs to this pass.
    const float first = ++value, second = ++value;
    EXPECT_EQ(AfterValue(first) + AfterValue(second), "");
    log.Take();
    FailingAllocator::FailAt(nth);
    bool hostFailed = false;
    try {
      host.Advance(10);
    } catch (const std::bad_alloc&) {
      hostFailed = true;  // the fake host's own callbacks allocate too
    }
    const bool hasFailed = FailingAllocator::StopFailing();
    const std::string lines = log.Take();
    // The host's failure ends the tick, and the stack's guard around it says so.
    const bool mayBeLost =
        hostFailed || lines.find("dropping") != std::string::npos || lines.find("not sent") != std::string::npos ||
        lines.find("Failed to process") != std::string::npos || lines.find("left unfinished") != std::string::npos;
    // Allocation works again here, so these ten seconds give a change that was left in the queue
    // its second chance.
    const std::string sent = host.TakeApdus() + " " + AfterSeconds(10);
    for (const float change : {first, second}) {
      if (!mayBeLost) {
        EXPECT_EQ(count(sent, Real(change)), 1u) << "[" << lines << "] " << sent;
      }
    }
    // Once a pass needs fewer than `nth` allocations, every one of them has had its turn to fail.
    if (!hasFailed) break;
    ASSERT_LT(nth, 300u);
  }
}

// A subscriber that no link of this node reaches is told of by the variant that is handed no link.
TEST_F(CovMultiple, ASubscriberThatNoLinkReachesIsALineOfTheLinkVariant) {
  for (const auto& [type, line, reporter] : std::initializer_list<std::tuple<DataLinkType, const char*, std::string>>{
           {DataLinkType::sc, "DataLink does not exist", "SendCOVNotificationMultipleUsingDataLink"},
           {DataLinkType{4}, "Invalid networkType=[4]", "SendCOVNotificationMultiple"},
       }) {
    CovSubscriber subscriber;
    subscriber.address.SetDataLinkType(type);
    subscriber.address.SetNetworkPortInstance(9);  // a port that no link serves
    BACnetStackCOVNotificationQueue queue;
    ASSERT_TRUE(queue.InsertCOVQueuedNotificationAndTakeControl(
        {{kInput, presentValue},
         std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveREAL>(1))}));
    log.Take();
    // A known type is handed on to the variant for one link, which finds none; an unknown type is
    // refused before that. Each must leave its line under its own name, and neither may take the
    // change out of the queue.
    EXPECT_FALSE(BACnetStackMessageGenerator::SendCOVNotificationMultiple(device, host.stack.GetDataLinkLayer(),
                                                                          subscriber, 0, queue));
    EXPECT_EQ(ReporterOf(log.Take(), line), "QVRBACnetStack::BACnetStackMessageGenerator::" + reporter);
    EXPECT_EQ(queue.GetCount(), 1u);  // for when a link of that type is there
  }
}

TEST_F(CovMultiple, AQueuedChangeWithoutAValueStaysQueued) {
  CovSubscriber subscriber;
  subscriber.address.SetDataLinkType(DataLinkType::ipv4);
  BACnetStackCOVNotificationQueue queue;
  // The queue accepts a change without a value, so the gap is noticed only while the request is
  // being filled.
  ASSERT_TRUE(queue.InsertCOVQueuedNotificationAndTakeControl({{kInput, presentValue}, nullptr}));
  BACnetDataLink& link = *host.stack.GetDataLinkLayer().GetDataLinks(DataLinkType::ipv4).front();
  log.Take();
  EXPECT_FALSE(
      BACnetStackMessageGenerator::SendCOVNotificationMultipleUsingDataLink(device, link, subscriber, 0, queue));
  EXPECT_EQ(ReporterOf(log.Take(), "queued COV notification has no property value - leaving it queued"),
            "FillCOVNotificationMultipleRequest");
  EXPECT_EQ(queue.GetCount(), 1u);
  EXPECT_EQ(host.TakeApdus(), "");
}

}  // namespace
}  // namespace QVRBACnetStack
