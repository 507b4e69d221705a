/*
 * Subscribes to single objects and properties of a fake device and compares the notifications that
 * follow with expected hex. Subscribe and SubscribeTo return only the outcome of a request, so the
 * first notification stays with the host until TakeSent or TakeApdus collects it; a test that
 * skips this finds it in front of its next result. Changes then reach the device by After,
 * ChangeElement or ReportChange, and time by host.Advance. The middle part covers increments,
 * limits, lifetimes, periods and addressing, and the later tests cover the object types that have
 * criteria and values of their own.
 */
#include <cmath>

#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/database/generated/DeviceProperties.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/reporting/CovFixture.h"
#include "stack/types/addressing/BACnetAddress.h"
#include "stack/types/control/BACnetShedLevel.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using Enumerated = FakeHost::Enumerated;

class Cov : public CovFixture {
 protected:
  // Unconfirmed, for 100 seconds.
  static constexpr const char* kTerms = "29 00 39 64";

  // Empty terms make this a cancellation. The process identifier is written as one octet, so it
  // has to stay below 256.
  std::string Subscribe(BACnetObjectIdentifier object = kInput, const std::string& terms = kTerms, size_t process = 1) {
    return host.Request(ConfirmedService::subscribeCov, "09 " + Octet(process) + " 1C " + Id(object) + " " + terms);
  }
  // The process is fixed at 1, so two calls meet in the same subscription when object, property
  // and index agree.
  std::string SubscribeTo(BACnetObjectIdentifier object, PropertyId property, const std::string& increment = "",
                          std::optional<uint32_t> index = {}, const std::string& terms = kTerms) {
    return host.Request(ConfirmedService::subscribeCovProperty, "09 01 1C " + Id(object) + " " + terms + " 4E " +
                                                                    Encoded(BACnetPropertyReference(property, index)) +
                                                                    " 4F " + increment);
  }

  // Four of the eight bits are unused, so the flags fill the upper half of the octet: 80 is in
  // alarm, 10 is out of service. The leading space joins them to the value before.
  static std::string Flags(const char* bits = "00") { return " " + Value(statusFlags, std::string("82 04 ") + bits); }
  // Confirmed and unconfirmed notifications share this part and differ only in the header put
  // before it.
  static std::string Body(BACnetObjectIdentifier object, const std::string& values, size_t timeRemaining = 100) {
    return "09 01 1C 02 05 EF 9E 2C " + Id(object) + " 39 " + Octet(timeRemaining) + " 4E " + values + " 4F";
  }
  static std::string Notification(BACnetObjectIdentifier object, const std::string& values,
                                  size_t timeRemaining = 100) {
    return "10 02 " + Body(object, values, timeRemaining);
  }
  static std::string OfInput(float value, size_t timeRemaining = 100, const char* flags = "00") {
    return Notification(kInput, Value(presentValue, Real(value)) + Flags(flags), timeRemaining);
  }
  // The host says that every slot of every priority array is NULL, except the one given.
  void CommandAt(uint32_t priority) {
    // This replaces the host's whole callback for Booleans: while it is installed, any other
    // Boolean property asked for here reads as false.
    host.callbacks.CallbackGetPropertyBool = [priority](const PropertyAddress& address, bool& value, ErrorCode&) {
      value = address.property == priorityArray && address.arrayIndex != priority;
      return true;
    };
  }
  std::string ReadList() { return host.Read(FakeHost::kDeviceObject, activeCovSubscriptions); }

  BACnetStackActiveCOVSubscriptions& table = device.GetTables().covSubscriptions;
};

TEST_F(Cov, TheAcknowledgementIsFollowedByTheFirstNotification) {
  EXPECT_EQ(host.Ask("00 05 01 05 09 01 1C 00 00 00 01 29 00 39 64"),
            "20 01 05 | 10 02 09 01 1C 02 05 EF 9E 2C 00 00 00 01 39 64 4E 09 55 2E 44 41 A0 00 00 2F 09 6F 2E 82 04 "
            "00 2F 4F");
  EXPECT_EQ(Subscribe(kInput, ""), "ok");
  EXPECT_EQ(AfterValue(30), "");
  // Cancelling again succeeds as well, although nothing is left to cancel.
  EXPECT_EQ(Subscribe(kInput, ""), "ok");
}

TEST_F(Cov, ARefusedRequestGetsItsErrorAndChangesNothing) {
  constexpr BACnetObjectIdentifier kOther{ObjectType::analogInput, 2};
  constexpr BACnetObjectIdentifier kNamed{ObjectType::analogInput, 3};
  AddObject(kOther);
  AllowSubscribing(kNamed, {objectName});
  AddArray();

  // 70 81 is 28,801 seconds, one more than eight hours.
  EXPECT_EQ(Subscribe(kInput, "29 00 3A 70 81"), "error 5/37");
  EXPECT_EQ(Subscribe(kInput, "39 64"), "reject 5");
  EXPECT_EQ(Subscribe({ObjectType::analogInput, 9}), "error 1/31");
  // No such file object exists either, yet the error is not the unknown object of the line above:
  // the type is refused first.
  EXPECT_EQ(Subscribe({ObjectType::file, 9}), "error 1/45");
  EXPECT_EQ(Subscribe(kOther), "error 1/45");
  // Object_Name is open to subscriptions here, but a subscription to the object as a whole depends
  // on the property that its type reports.
  EXPECT_EQ(Subscribe(kNamed), "error 1/45");

  // A subscription to a property has to state a lifetime, and one above 0. One to an object may
  // leave it out and then has no end.
  EXPECT_EQ(SubscribeTo(kInput, presentValue, "", {}, "29 00"), "reject 5");
  EXPECT_EQ(SubscribeTo(kInput, presentValue, "", {}, "39 64"), "reject 5");
  EXPECT_EQ(SubscribeTo(kInput, presentValue, "", {}, "29 00 39 00"), "error 5/37");
  EXPECT_EQ(SubscribeTo(kInput, setpoint), "error 2/32");
  EXPECT_EQ(SubscribeTo(kInput, objectName), "error 2/44");
  EXPECT_EQ(SubscribeTo(kInput, presentValue, "", 1), "error 2/50");
  EXPECT_EQ(SubscribeTo(kLoad, shedLevels, "", 3), "error 2/42");
  // These are -0.5, a value that is not a number, and infinity.
  for (const char* increment : {"5C BF 00 00 00", "5C 7F C0 00 00", "5C 7F 80 00 00"}) {
    EXPECT_EQ(SubscribeTo(kInput, presentValue, increment), "error 2/37") << increment;
  }
  EXPECT_EQ(host.TakeApdus(), "");
  EXPECT_EQ(ReadList(), "");
}

TEST_F(Cov, AValueIsReportedOnceItHasMovedByTheIncrement) {
  Give(kInput, covIncrement, 0.5f);
  Subscribe();
  host.TakeSent();
  EXPECT_EQ(AfterValue(20.4f), "");
  EXPECT_EQ(AfterValue(20.5f), OfInput(20.5f));
  // Compared with 20.5, the last value reported, and not with the 20.4 that went unreported.
  EXPECT_EQ(AfterValue(20.1f), "");
  // No difference from a NaN can reach an increment, so entering and leaving that state are
  // reported as changes. A NaN of the other sign is still the same state.
  EXPECT_EQ(AfterValue(NAN), OfInput(NAN));
  EXPECT_EQ(AfterValue(-NAN), "");
  EXPECT_EQ(AfterValue(20), OfInput(20));

  // A subscription to the property is a second one, with an increment of its own.
  EXPECT_EQ(SubscribeTo(kInput, presentValue, "5C 40 00 00 00"), "ok");
  host.TakeSent();
  EXPECT_EQ(AfterValue(21), OfInput(21));
  // The subscription to the object compares with 21 and has an increment of 0.5; the one to the
  // property still compares with 20 and needs 2. At 22 both are due, and their notifications look
  // alike.
  EXPECT_EQ(AfterValue(22), OfInput(22) + " | " + OfInput(22));
}

TEST_F(Cov, AnIncrementAppliesToEveryKindOfNumberAndToNothingElse) {
  const struct {
    ObjectType type;
    FakeHost::Value start, near, far;
  } kCases[] = {{ObjectType::integerValue, INT32_MIN, INT32_MIN + 1, INT32_MAX},
                {ObjectType::positiveIntegerValue, 5u, 4u, 3u},
                {ObjectType::largeAnalogValue, 1e9, 1e9 + 1.999, 1e9 + 2},
                {ObjectType::multiStateValue, 1u, 1u, 2u}};
  // With an increment of 2, `near` must stay silent and `far` must not. The first case spans more
  // than a signed 32-bit difference can hold, the second goes down in an unsigned type, and the
  // third needs the precision of a double, as a float cannot tell 1e9 from 1e9 + 2. The
  // multi-state value moves by only 1 and is still reported, because a state is not a quantity.
  for (const auto& [type, start, near, far] : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(type));
    const BACnetObjectIdentifier object(type, 1);
    AllowSubscribing(object, {presentValue});
    host.Serve(object, presentValue, start);
    EXPECT_EQ(SubscribeTo(object, presentValue, "5C 40 00 00 00"), "ok");
    host.TakeSent();
    EXPECT_EQ(After(object, presentValue, near), "");
    EXPECT_NE(After(object, presentValue, far), "");
  }
  // The increment of -0.5 is accepted here, as it has no meaning for a state.
  EXPECT_EQ(SubscribeTo({ObjectType::multiStateValue, 1}, presentValue, "5C BF 00 00 00"), "ok");
}

TEST_F(Cov, OneElementOfAnArrayIsWatched) {
  AddArray();
  EXPECT_EQ(SubscribeTo(kLoad, shedLevels, "5C 40 A0 00 00", 2), "ok");
  host.TakeSent();
  ChangeElement(1, 90);
  ChangeElement(2, 24);
  ChangeElement(2, 25);
  // Element 1 is not watched, and 24 is only 4 away from 20; 25 reaches the increment of 5.
  EXPECT_EQ(host.TakeApdus(), Notification(kLoad, Value(shedLevels, "21 19", 2) + Flags()));
  // Cancelling element 1 must leave the subscription to element 2 alone, since the index belongs
  // to its identity.
  SubscribeTo(kLoad, shedLevels, "", 1, "");
  EXPECT_EQ(table.GetSubscriptionCount(), 1u);
  SubscribeTo(kLoad, shedLevels, "", 2, "");
  EXPECT_EQ(table.GetSubscriptionCount(), 0u);
}

TEST_F(Cov, AChangeOfStatusIsReportedThoughTheValueIsTheSame) {
  BACnetStackAlarmAndEventObject& reporting = AddReporting();
  AttachEventAlgorithm(reporting).timeDelay = 5;
  Subscribe();
  host.TakeSent();
  EXPECT_EQ(After(kInput, outOfService, true), OfInput(20, 100, "10"));
  EXPECT_EQ(After(kInput, outOfService, true), "");
  EXPECT_EQ(After(kInput, outOfService, false), OfInput(20));

  EXPECT_EQ(AfterValue(60), OfInput(60));
  // The value is reported at once, but the alarm only after the time delay of 5 seconds, with 95
  // left. Switching off event detection clears the flag again, which is one more change of status.
  EXPECT_EQ(AfterSeconds(5), OfInput(60, 95, "80"));
  EXPECT_EQ(host.Write(kInput, eventDetectionEnable, "10"), "ok");
  EXPECT_EQ(host.TakeApdus(), OfInput(60, 95));
}

TEST_F(Cov, StatusFlagsAreReportedOnceToTheirOwnSubscriber) {
  AllowSubscribing(kInput, {statusFlags});
  SubscribeTo(kInput, statusFlags);
  host.TakeSent();
  // The flags usually follow the value. Here they are the value, so they must not be added a
  // second time.
  EXPECT_EQ(After(kInput, outOfService, true), Notification(kInput, Flags("10").substr(1)));
}

TEST_F(Cov, TenMaySubscribeAndEachMayRefresh) {
  for (size_t process = 1; process <= 10; ++process) EXPECT_EQ(Subscribe(kInput, kTerms, process), "ok");
  EXPECT_EQ(Subscribe(kInput, kTerms, 11), "error 3/19");
  // A renewal takes no new place, even if it changes the terms: this one becomes confirmed and
  // loses its lifetime.
  EXPECT_EQ(Subscribe(kInput, "29 01", 10), "ok");

  AllowSubscribing(kInput, {statusFlags});
  // The ten subscriptions to the value now fill the whole table, so even a property that nobody
  // has subscribed to is refused, while a renewal still works.
  table.SetTotalLimit(10);
  EXPECT_EQ(SubscribeTo(kInput, statusFlags), "error 3/19");
  EXPECT_EQ(Subscribe(), "ok");
  EXPECT_EQ(table.GetSubscriptionCount(), 10u);
}

TEST_F(Cov, ASubscriptionIsListedUntilItsLifetimeIsOver) {
  const std::string peer = "0E 0E 1E 21 00 65 06 C0 A8 01 14 BA C0 1F 0F ";
  const std::string input = " 0F 1E 0C 00 00 00 01 19 55 1F 29 00 ";
  const std::string indefinite = peer + "19 02" + input + "39 00 4C 3F 00 00 00";
  Give(kInput, covIncrement, 0.5f);
  Subscribe(kInput, "29 00", 2);
  Subscribe();
  host.Advance(40);
  // After 40 seconds 60 (3C) are left. The subscription without an end shows 0, so a 0 in this
  // list does not by itself mean that it is about to expire.
  EXPECT_EQ(ReadList(), peer + "19 01" + input + "39 3C 4C 3F 00 00 00 " + indefinite);

  SetClockForward();
  // Lifetimes do not follow the clock that was just moved by 1000 seconds. This is second 100, the
  // last at which the subscription still counts.
  host.Advance(60);
  EXPECT_EQ(table.GetSubscriptionCount(), 2u);
  // Time moves on without a tick, so it is the read that has to leave out the expired entry and
  // remove it from the table.
  ++host.now;
  EXPECT_EQ(ReadList(), indefinite);
  EXPECT_EQ(table.GetSubscriptionCount(), 1u);
}

TEST_F(Cov, AnExpiredSubscriptionHearsNothingEvenBeforeTheNextTick) {
  Subscribe();
  host.TakeSent();
  // No tick has removed the subscription yet, so the change itself has to notice that its 100
  // seconds are over.
  host.now += 101;
  EXPECT_EQ(AfterValue(30), "");
}

TEST_F(Cov, OnlyTheWholeListIsRefusedForItsSize) {
  BACnetDBDevice limited(7, {.maxActiveCovSubscriptions = 1});
  limited.SetServiceEnabled(ServicesSupported::subscribeCov, true);
  // Each call adds a subscriber of its own, so the list has as many entries as the number passed
  // in, provided that the calls are made with 1 and then 2.
  const auto subscribeAndRead = [&](uint32_t process) {
    BACnetStackErrorContainer error;
    BACnetAbstractSyntaxType list;
    limited.GetTables().covSubscriptions.AddOrUpdateSubscription({{process, {}}, {kInput, presentValue}}, list, {},
                                                                 error);
    const PropertyRead read{activeCovSubscriptions, {}, list, error};
    (void)limited.GetGeneratedPropertyValue(limited.GetDeviceIdentifier(), host.callbacks, read);
    // `read` refers to `list` and `error`, and the second build uses both again, so the outcome is
    // kept as text first. That build gives the full list even where the read of the property was
    // refused for exceeding the limit of 1.
    const std::string whole = Outcome(error);
    list.Reset();
    EXPECT_TRUE(BuildActiveCOVSubscriptions({limited, host.callbacks, limited.GetDeviceIdentifier()}, read).IsServed());
    EXPECT_EQ(list.GetSize(), process);
    return whole;
  };
  EXPECT_EQ(subscribeAndRead(1), "none");
  EXPECT_EQ(subscribeAndRead(2), "error 3/133");
}

TEST_F(Cov, CovPeriodRepeatsAnUnchangedValue) {
  const auto ofMeter = [](float value, size_t timeRemaining) {
    return Notification(kMeter, Value(presentValue, Real(value)) + Flags() + " " + Value(updateTime, kNoon),
                        timeRemaining);
  };
  AddMeter();
  Subscribe(kMeter);
  host.TakeSent();
  EXPECT_EQ(AfterSeconds(10), "");  // the period began with the next second
  EXPECT_EQ(AfterSeconds(1), ofMeter(20, 89));
  // Served without announcing a change: the period has to read the value again instead of
  // repeating the one it sent before.
  host.Serve(kMeter, presentValue, 20.25f);
  EXPECT_EQ(AfterSeconds(10), ofMeter(20.25f, 79));
  host.Advance(5);
  // This change comes in the middle of a period and starts a new one. The next repeat is due ten
  // seconds later, at 74 - 10 = 64 seconds left.
  EXPECT_EQ(After(kMeter, presentValue, 30.0f), ofMeter(30, 74));
  EXPECT_EQ(AfterSeconds(9), "");
  EXPECT_EQ(AfterSeconds(1), ofMeter(30, 64));
}

TEST_F(Cov, ConfirmedNotificationsAreRepeatedUntilTheyAreAnswered) {
  const std::string body = Body(kInput, Value(presentValue, Real(20)) + Flags());
  EXPECT_EQ(Subscribe(kInput, "29 01 39 64"), "ok");
  EXPECT_EQ(host.TakeApdus(), "00 05 00 01 " + body);
  // The repetition is the same request again, with the same invoke ID and the lifetime as it stood
  // when it was first sent, not 90.
  EXPECT_EQ(AfterSeconds(10), "00 05 00 01 " + body);
  host.Ask("20 00 01");
  EXPECT_EQ(AfterSeconds(30), "");
  // The acknowledgement has ended the first exchange, so the next notification gets invoke ID 1.
  EXPECT_THAT(AfterValue(30), testing::StartsWith("00 05 01 01 09 01"));
}

TEST_F(Cov, AFirstNotificationThatFailedIsMadeUpFor) {
  host.sendsFail = true;
  Subscribe();
  host.sendsFail = false;
  host.TakeSent();
  // A value counts as reported only once it has been sent. The same 20 therefore goes out now, and
  // after that no more.
  EXPECT_EQ(AfterValue(20), OfInput(20));
  EXPECT_EQ(AfterValue(20), "");
}

TEST_F(Cov, EachSubscriberIsToldByTheWayThatItCame) {
  constexpr const char* kSecondAddress = "0A 00 00 0A BA C0";
  host.AddIpPort(2, kLocalNetwork, kSecondAddress);
  const std::string request = "00 05 01 05 09 01 1C 00 00 00 01 29 00 39 64";
  AskFrom(kSecondPeer, "01 04 " + request);
  AskFrom(kSecondPeer, "01 04 " + request, 2, kSecondAddress);
  AskFrom(FakeHost::kPeerIpAddress, "01 0C 00 07 01 2A " + request);
  // A node behind a router is known by its network and its address there, so this renews the third
  // subscription instead of adding a fourth. The router that brought the latest request is the one
  // used for the answer, which is why three ways are expected below.
  AskFrom(kSecondPeer, "01 0C 00 07 01 2A " + request);  // the same one, through another router
  host.TakeSent();

  ChangeValue(30);
  std::vector<std::string> ways;
  for (const FakeHost::Frame& frame : host.sent) {
    // Skips the 4 octets of the link header, at three characters each, and takes the 6 that
    // follow, which show whether the network header names a remote station.
    ways.push_back(std::to_string(frame.port) + ", " + ToHex(frame.peer) + ", " + frame.Hex().substr(12, 17));
  }
  EXPECT_THAT(ways,
              testing::ElementsAre("1, C0 A8 01 15 BA C0, 01 00 10 02 09 01", "2, C0 A8 01 15 BA C0, 01 00 10 02 09 01",
                                   "1, C0 A8 01 15 BA C0, 01 20 00 07 01 2A"));
  EXPECT_THAT(ReadList(), HasSubstr("0E 0E 1E 21 07 61 2A 1F 0F"));
}

TEST(CovSubscriberTest, ASecureConnectNodeIsKnownByItsVmacWhateverItsConnection) {
  const auto node = [](std::string_view connection, const char* vmac) {
    BACnetNetworkParameters parameters;
    parameters.SetDataLinkType(DataLinkType::sc);
    parameters.SetConnectionString(AsOctets(connection));
    parameters.SetOriginatingVirtualAddress(Hex(vmac));
    parameters.SetSourceAddress(Hex(vmac));
    return parameters;
  };
  const BACnetNetworkParameters first = node("wss://hub/1", "02 00 00 00 00 01");
  // The hub connection may change while the node stays the same; a different VMAC on the same
  // connection is another subscriber.
  EXPECT_TRUE(IsSameSubscriber(first, node("wss://hub/2", "02 00 00 00 00 01")));
  EXPECT_FALSE(IsSameSubscriber(first, node("wss://hub/1", "02 00 00 00 00 02")));
  EXPECT_EQ(Encoded(MakeRecipientAddress(first)), "21 00 65 06 02 00 00 00 00 01");
}

// Table 13-1

TEST_F(Cov, ALoopIsReportedWholeOrNotAtAll) {
  constexpr BACnetObjectIdentifier kLoop{ObjectType::loop, 1};
  AllowSubscribing(kLoop, {presentValue});
  Give(kLoop, presentValue, 1.0f);
  // One of the values that a Loop must report cannot be read. The subscription is accepted, but
  // its first notification is held back rather than sent with a gap.
  Give(kLoop, setpoint, ErrorCode::valueNotInitialized);
  Give(kLoop, controlledVariableValue, 3.0f);
  EXPECT_EQ(Subscribe(kLoop), "ok");
  EXPECT_EQ(host.TakeApdus(), "");
  host.Serve(kLoop, setpoint, 2.0f);
  // Present_Value has not moved, yet the report is still owed from the subscription and goes out
  // now that it can be complete.
  EXPECT_EQ(After(kLoop, presentValue, 1.0f),
            Notification(kLoop, Value(presentValue, Real(1)) + Flags() + " " + Value(setpoint, Real(2)) + " " +
                                    Value(controlledVariableValue, Real(3))));
}

TEST_F(Cov, ADoorsAlarmStateAndAStageAreCriteriaToo) {
  const struct {
    ObjectType type;
    FakeHost::Value value;
    std::string valueHex;
    PropertyId criterion;
    FakeHost::Value before, after;
    std::string afterHex;
  } kCases[] = {{ObjectType::accessDoor, Enumerated{0}, "91 00", doorAlarmState, Enumerated{0}, Enumerated{3}, "91 03"},
                {ObjectType::staging, 1.0f, Real(1), presentStage, 1u, 2u, "21 02"}};
  // Says that slot 8 of the priority arrays is in use, so each object in the loop has to serve its
  // value there too.
  CommandAt(8);
  for (const auto& [type, value, valueHex, criterion, before, after, afterHex] : kCases) {
    const BACnetObjectIdentifier object(type, 1);
    AllowSubscribing(object, {presentValue});
    host.Serve(object, presentValue, value);
    host.Serve(object, priorityArray, value, 8);
    Give(object, criterion, before);
    EXPECT_EQ(Subscribe(object), "ok");
    host.TakeSent();
    // Only the criterion changes, and the notification still carries the unchanged value and flags
    // before it.
    EXPECT_EQ(After(object, criterion, after),
              Notification(object, Value(presentValue, valueHex) + Flags() + " " + Value(criterion, afterHex)));
    EXPECT_EQ(After(object, criterion, after), "");
  }
}

TEST_F(Cov, ALoadControlReportsItsRequest) {
  AllowSubscribing(kLoad, {presentValue});
  host.Serve(kLoad, presentValue, Enumerated{0});
  host.Serve(kLoad, shedDuration, 5u);
  host.Serve(kLoad, dutyWindow, 6u);
  Store(kLoad, requestedShedLevel, Decoded<BACnetShedLevel>("19 02"));
  Store(kLoad, startTime, Decoded<BACnetDateTime>(kNoon));
  EXPECT_EQ(Subscribe(kLoad), "ok");
  host.TakeSent();
  // Present_Value stays at 0; the duty window alone sets off the report, which then holds the
  // whole request. Announcing the same 7 again sends nothing.
  EXPECT_EQ(After(kLoad, dutyWindow, 7u),
            Notification(kLoad, Value(presentValue, "91 00") + Flags() + " " + Value(requestedShedLevel, "19 02") +
                                    " " + Value(startTime, kNoon) + " " + Value(shedDuration, "21 05") + " " +
                                    Value(dutyWindow, "21 07")));
  EXPECT_EQ(After(kLoad, dutyWindow, 7u), "");
}

TEST_F(Cov, AnAccessPointIsWatchedByTheTimeOfItsEventAndListedByTheEvent) {
  constexpr BACnetObjectIdentifier kPoint{ObjectType::accessPoint, 1};
  AllowSubscribing(kPoint, {accessEventTime});
  host.Serve(kPoint, accessEvent, Enumerated{1});
  host.Serve(kPoint, accessEventTag, 9u);
  Store(kPoint, accessEventTime, Decoded<BACnetTimeStamp>("19 04"));
  Store(kPoint, accessEventCredential, Decoded<BACnetDeviceObjectReference>("1C 08 00 00 01"));
  EXPECT_EQ(Subscribe(kPoint), "ok");
  EXPECT_EQ(
      host.TakeApdus(),
      Notification(kPoint, Value(accessEvent, "91 01") + Flags() + " " + Value(accessEventTag, "21 09") + " " +
                               Value(accessEventTime, "19 04") + " " + Value(accessEventCredential, "1C 08 00 00 01")));
  // F7 is Access_Event: the list names that property, although changes are detected by
  // Access_Event_Time and only the latter was opened to subscriptions.
  EXPECT_THAT(ReadList(), testing::EndsWith(Id(kPoint) + " 19 F7 1F 29 00 39 64"));
}

TEST_F(Cov, TheSameCredentialTwiceIsTwoEvents) {
  constexpr BACnetObjectIdentifier kZone{ObjectType::accessZone, 1};
  AllowSubscribing(kZone, {lastCredentialAdded});
  Store(kZone, lastCredentialAdded, Decoded<BACnetDeviceObjectReference>("1C 08 00 00 01"));
  EXPECT_EQ(SubscribeTo(kZone, lastCredentialAdded), "ok");
  const std::string first = host.TakeApdus();
  // Nothing is stored anew, so comparing values would find no change. For this property the report
  // itself counts as the event.
  device.ReportChange(kZone, lastCredentialAdded);
  EXPECT_EQ(host.TakeApdus(), first);
  // Without this check the comparison above would also hold for two empty strings.
  EXPECT_NE(first, "");
}

TEST_F(Cov, AValueSourceSubscriptionFollowsTheValueAndItsPriority) {
  constexpr BACnetObjectIdentifier kOutput{ObjectType::analogOutput, 1};
  AllowSubscribing(kOutput, {valueSource});
  Allow(kOutput, {presentValue, lastCommandTime, currentCommandPriority});
  Give(kOutput, covIncrement, 1.0f);
  // The slot and its value have to be in place before ReportChange, because the device reads them
  // from the host when it is told of the change.
  const auto command = [&](uint32_t priority, float value) {
    CommandAt(priority);
    host.Serve(kOutput, priorityArray, value, priority);
    device.ReportChange(kOutput, presentValue);
    return host.TakeApdus();
  };
  command(9, 5);
  EXPECT_EQ(SubscribeTo(kOutput, valueSource), "ok");
  host.TakeSent();

  // The priority is the same and 0.5 is less than the increment of 1.
  EXPECT_EQ(command(9, 5.5f), "");
  // The value is still only 0.5 away from the 5 last reported; the change of priority from 9 to 8
  // is what sends this.
  EXPECT_EQ(command(8, 5.5f),
            Notification(kOutput, Value(presentValue, Real(5.5f)) + Flags() + " " + Value(valueSource, "08") + " " +
                                      Value(lastCommandTime, host.Read(kOutput, lastCommandTime)) + " " +
                                      Value(currentCommandPriority, "21 08")));
  // The last report set the comparison to 5.5, so 6 is too near and 6.5 is exactly one increment
  // away.
  EXPECT_EQ(command(8, 6), "");
  EXPECT_THAT(command(8, 6.5f), HasSubstr(Real(6.5f)));
}

// The clock is asked for before a link is chosen: without it nothing is sent, and the line is the sender's own.
TEST_F(Cov, ANotificationWithoutAClockIsRefusedByItsSender) {
  CovTerms terms;
  terms.subscriber.address.SetDataLinkType(DataLinkType::ipv4);
  terms.monitored = {kInput, presentValue};
  BACnetStackCOVSubscription subscription;
  ASSERT_TRUE(subscription.SetCOVSubscription(
      terms, BACnetAbstractSyntaxType(std::make_unique<BACnetPrimitiveREAL>(20)), std::nullopt));
  // The clock is taken from a copy, so the host itself keeps its own.
  BACnetStackCallbacks callbacks = host.callbacks;
  callbacks.CallbackGetSystemTime = nullptr;
  host.TakeSent();
  log.Take();
  EXPECT_FALSE(
      BACnetStackMessageGenerator::SendCOVNotification(callbacks, device, host.stack.GetDataLinkLayer(), subscription));
  EXPECT_EQ(ReporterOf(log.Take(), "Callback to get the system time does not exist"),
            "QVRBACnetStack::BACnetStackMessageGenerator::SendCOVNotification");
  EXPECT_EQ(host.TakeApdus(), "");
}

}  // namespace
}  // namespace QVRBACnetStack
