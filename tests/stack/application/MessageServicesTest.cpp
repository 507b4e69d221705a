// Time synchronization, text messages, private transfer, WriteGroup, and the notifications of other devices.

#include "ServiceTest.h"
#include "allocator/FailingAllocator.h"
#include "stack/objects/EventNotificationHook.h"
#include "stack/objects/StateRoles.h"
#include "stack/objects/TimeChangeRecorder.h"
#include "stack/services/messages/BACnetTextMessage.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using MessageServicesTest = ServiceTest;

// A local object that plays two roles at once, so that a test can see whether the stack passes it
// event notifications and clock changes.
class WatchingLog : public ObjectState, public EventNotificationHook, public TimeChangeRecorder {
 public:
  static constexpr ObjectType kObjectType = ObjectType::eventLog;

  // Adds 1 when the offer is marked as received and also has a source, otherwise 0.
  void Offer(const EventNotificationOffer& offer) override { offers += offer.received && offer.source; }
  bool RecordTimeChange(const ObjectContext&, const TimeChange& change) override {
    steps.push_back(change.seconds);
    return true;
  }

  int offers = 0;
  std::vector<float> steps;
};

class TimeSynchronizationTest : public ServiceTest {
 protected:
  TimeSynchronizationTest() {
    // Stands in for the host's clock. It keeps the date and time it was given, then moves host.now
    // by step, which is independent of that date.
    host.callbacks.CallbackSetSystemTime = [this](uint32_t, HostDate date, HostTime time) {
      // The order of the octets is that of a BACnet Date followed by a Time, so the result can be
      // compared with the request's own notation.
      const uint8_t octets[] = {date.yearsSince1900, date.month,  date.day,    date.weekday,
                                time.hour,           time.minute, time.second, time.hundredths};
      set_ = ToHex(octets);
      host.now += step;
      return true;
    };
  }

  // What the host's clock was set to, or else the log.
  std::string Synchronize(const std::string& service, const std::string& date, const std::string& time) {
    EXPECT_EQ(host.Ask("10 " + service + " A4 " + date + " B4 " + time), "");
    // Taken even when the clock was set, so that old lines cannot satisfy a later call.
    const std::string lines = log.Take();
    // The exchange empties set_. Otherwise a refused synchronization would return the time of the
    // previous one.
    return set_.empty() ? lines : std::exchange(set_, {});
  }

  // Seconds by which host.now moves when the clock is set.
  int64_t step = 0;

 private:
  std::string set_;
};

TEST_F(TimeSynchronizationTest, OnlyAMomentOfTheCalendarSetsTheClock) {
  // The weekday is worked out anew: the request says Monday (01) for 29 February 2024, and the
  // host is given Thursday (04).
  EXPECT_EQ(Synchronize("06", "7C 02 1D 01", "17 3B 3B 63"), "7C 02 1D 04 17 3B 3B 63");
  EXPECT_THAT(Synchronize("06", "7C 02 1E 05", "00 00 00 00"), HasSubstr("2024-2-30 is not a calendar date"));
  EXPECT_THAT(Synchronize("06", "00 02 1D 04", "00 00 00 00"), HasSubstr("1900-2-29 is not a calendar date"));
  // An unspecified weekday is refused, although a wrong one is corrected.
  EXPECT_THAT(Synchronize("06", "7C 02 1D FF", "00 00 00 00"), HasSubstr("date must be specific"));
  EXPECT_THAT(Synchronize("06", "7C 0D 01 01", "00 00 00 00"), HasSubstr("date must be specific"));
  EXPECT_THAT(Synchronize("06", "7C 02 1D 04", "00 00 00 FF"), HasSubstr("time must be specific"));
}

TEST_F(TimeSynchronizationTest, UtcBecomesLocalTimeInAnyYearOfABACnetDate) {
  const auto utc = [&](int32_t offset, bool daylightSaving, const char* date, const char* time) {
    // The stack takes offset and daylight saving from the host, so both are served before the
    // request goes out.
    host.Serve(kDevice, PropertyId::utcOffset, offset);
    host.Serve(kDevice, PropertyId::daylightSavingsStatus, daylightSaving);
    return Synchronize("09", date, time);
  };
  // Local time is UTC minus the offset: 00:30:07.08 on 1 January 2025 less 60 minutes is
  // 23:30:07.08 on 31 December 2024, and the weekday follows.
  EXPECT_EQ(utc(60, false, "7D 01 01 03", "00 1E 07 08"), "7C 0C 1F 02 17 1E 07 08");
  // Daylight saving adds an hour, which cancels the offset of 60.
  EXPECT_EQ(utc(60, true, "7D 01 01 03", "00 1E 07 08"), "7D 01 01 03 00 1E 07 08");
  EXPECT_EQ(utc(1440, false, "00 01 02 02", "00 01 00 00"), "00 01 01 01 00 01 00 00");
  EXPECT_THAT(utc(1, false, "00 01 01 01", "00 00 00 00"), HasSubstr("local year [1899]"));
  // Year octets count from 1900, so 2155 would need FF, which stands for an unspecified year.
  EXPECT_THAT(utc(-1, false, "FE 0C 1F 02", "17 3B 00 00"), HasSubstr("local year [2155]"));
  EXPECT_THAT(utc(-1441, false, "7D 01 01 03", "00 00 00 00"), HasSubstr("invalid utc offset"));
}

// The steps of a UTC synchronization report as the processor's own methods.
TEST_F(TimeSynchronizationTest, AUtcStepReportsAsAMethodOfTheProcessor) {
  host.Serve(kDevice, PropertyId::daylightSavingsStatus, false);
  host.Serve(kDevice, PropertyId::utcOffset, -1441);
  // The expected text is a qualified method name, so renaming or moving that method breaks this
  // test.
  EXPECT_EQ(ReporterOf(Synchronize("09", "7D 01 01 03", "00 00 00 00"), "invalid utc offset"),
            "QVRBACnetStack::BACnetUTCTimeSynchronizationProcessor::CalculateTimeUsingUTC");
}

TEST_F(TimeSynchronizationTest, AStepOfTheClockIsLoggedAndEndsNoBackup) {
  const WatchingLog& watcher = *device.AddObjectWithState<WatchingLog>(1);
  device.SetBackupAndRestoreState(BackupState::performingABackup);
  // The step of 3600 seconds below jumps far beyond this deadline. The backup has to survive it,
  // so the deadline must not be compared with the changed clock as it stands.
  device.SetBackupAndRestoreDeadline(host.now + 10);
  for (const int64_t seconds : {0, 3600, -60}) {
    step = seconds;
    // The same moment is sent each time, so the recorded steps come from the movement of host.now
    // and not from the date in the request.
    Synchronize("06", "7C 05 01 03", "0D 00 00 00");
  }
  // A synchronization that moves the clock by 0 seconds is not recorded.
  EXPECT_THAT(watcher.steps, ElementsAre(3600, -60));
  EXPECT_EQ(device.GetBackupAndRestoreState(), BackupState::performingABackup);
}

TEST_F(MessageServicesTest, TheHostMayRefuseAConfirmedText) {
  const std::string text = "0C 02 00 00 05 29 01 3B 00 68 69";
  const auto send = [&] { return host.Request(ConfirmedService::confirmedTextMessage, text); };
  // With no hook installed nobody can take the text, so it is denied.
  EXPECT_EQ(send(), "error 5/29");

  std::optional<ErrorAnswer> refusal;
  std::string received;
  host.callbacks.HookTextMessage = [&](const BACnetTextMessage& message, const PeerFields&, ErrorAnswer& answer) {
    received += message.GetMessage().GetValue();
    // Without a refusal the answer is left as the stack had preset it.
    answer = refusal.value_or(answer);
    return !refusal;
  };
  EXPECT_EQ(send(), "ok");
  refusal = {ErrorClass::object, ErrorCode::unknownObject};
  EXPECT_EQ(send(), "error 1/31");
  refusal = {ErrorClass::object, ErrorCode{61}};  // stands for a Reject
  EXPECT_EQ(send(), "error 5/29");
  EXPECT_EQ(host.Ask("10 05 " + text), "");
  // Four calls of the hook: one accepted, two refused and one unconfirmed. The first attempt came
  // before the hook was set.
  EXPECT_EQ(received, "hihihihi");
}

// A text is acknowledged once the host has it: memory that runs out for the acknowledgement leaves the host told and
// the requester aborted, never acknowledged without the host.
TEST_F(MessageServicesTest, AConfirmedTextIsAcknowledgedAfterTheHostHasIt) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail";
  size_t received = 0;
  host.callbacks.HookTextMessage = [&](const BACnetTextMessage&, const PeerFields&, ErrorAnswer&) {
    ++received;
    return true;
  };
  bool toldThenAborted = false;
  // Fails the first allocation, then the second and so on, which puts the failure at a different
  // point of the request each time.
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    const size_t before = received;
    std::string answer;
    FailingAllocator::FailAt(nth);
    try {
      answer = host.Request(ConfirmedService::confirmedTextMessage, "0C 02 00 00 05 29 01 3B 00 68 69");
    } catch (const std::bad_alloc&) {
      // the fake host's own
    }
    // Tells whether the failure was reached. It also restores the allocator before the checks
    // below allocate.
    const bool hasFailed = FailingAllocator::StopFailing();
    const bool told = received != before;
    if (answer == "ok") {
      // The reverse is not required: the hook may have run although the answer is an abort.
      EXPECT_TRUE(told);
    }
    toldThenAborted |= told && answer == "abort 9";
    // The request made fewer than nth allocations, so all of them have been tried.
    if (!hasFailed) break;
    // Keeps the loop finite should the failure be reported without end.
    ASSERT_LT(nth, 300u);
  }
  EXPECT_TRUE(toldThenAborted);
}

TEST_F(MessageServicesTest, NoPrivateServiceIsKnown) {
  // The error repeats vendor 7 and service 1 from the request. Vendor 01 00 00 is 65536, which
  // does not fit 16 bits and is rejected as out of range.
  ExpectApdus({{"00 05 01 12 09 07 19 01", "50 01 12 0E 91 05 91 1D 0F 19 07 29 01"},
               {"00 05 01 12 0B 01 00 00 19 01", "60 01 06"},
               {"10 04 09 07 19 01", ""}});
}

TEST_F(MessageServicesTest, WriteGroupReachesTheChannelsOfTheGroupAlone) {
  host.AcceptWrites();
  // Both channels share number 7, so the control group alone decides which one is written: 21 for
  // the first, 22 for the second.
  for (const uint32_t instance : {1, 2}) {
    const BACnetObjectIdentifier channel(ObjectType::channel, instance);
    device.AddObject(channel);
    host.Serve(channel, PropertyId::channelNumber, 7u);
    // Index 0 holds the array's size, and the groups follow from index 1.
    host.Serve(channel, PropertyId::controlGroups, 2u, 0);
    host.Serve(channel, PropertyId::controlGroups, 0u, 1);
    host.Serve(channel, PropertyId::controlGroups, 20 + instance, 2);
  }
  std::vector<std::pair<uint32_t, bool>> told;
  host.callbacks.HookWriteGroup = [&](uint32_t, uint32_t channel, bool inhibit) {
    told.emplace_back(channel, inhibit);
  };

  // Default priority 8, then three changes: channel 7 to 1, channel 6 to 2, and channel 7 to 3
  // with its own priority 3. The final 39 01 sets the inhibit flag.
  const std::string changes = " 19 08 2E 09 07 21 01 09 06 21 02 09 07 19 03 21 03 2F 39 01";
  // Group 0 reaches nobody, although both channels have a 0 among their groups. 16 is group 22.
  ExpectApdus({{"10 0A 09 00" + changes, ""}, {"10 0A 09 16" + changes, ""}});
  // One call for the channel, although two of the changes apply to it.
  EXPECT_THAT(told, ElementsAre(std::pair(2u, true)));
  std::vector<std::array<uint32_t, 3>> written;
  for (const auto& write : host.writes) {
    written.push_back({write.address.object.GetInstance(), std::get<uint32_t>(write.value), write.priority});
  }
  EXPECT_EQ(written, (decltype(written){{2, 1, 8}, {2, 3, 3}}));
}

// Makes the channel report lightingCommand as its datatype, so that the constructed value in the
// request has something to match.
struct LightingChannel : ObjectState, ChannelDatatypeKeeper {
  static constexpr ObjectType kObjectType = ObjectType::channel;
  Datatype GetValueDatatype() const override { return Datatype::lightingCommand; }
};

TEST_F(MessageServicesTest, WriteGroupCarriesALightingCommand) {
  const BACnetObjectIdentifier channel(ObjectType::channel, 1);
  device.AddObjectWithState<LightingChannel>(1);
  host.Serve(channel, PropertyId::channelNumber, 7u);
  // The value 1 serves twice: as the array's size at index 0 and as group 1 at index 1.
  for (const uint32_t index : {0, 1}) host.Serve(channel, PropertyId::controlGroups, 1u, index);
  std::optional<float> level;
  host.callbacks.CallbackSetPropertyLightingCommand = [&](auto&, HostLightingCommand command, uint8_t, ErrorCode&) {
    level = command.targetLevel;
    return true;
  };
  // The value for channel 7 is a constructed command with operation 1 and target level 42 48 00
  // 00, the float 50.0.
  host.Ask("10 0A 09 01 19 08 2E 09 07 0E 09 01 1C 42 48 00 00 0F 2F");
  EXPECT_EQ(level, 50.0f);
}

TEST_F(MessageServicesTest, ACovNotificationMustReportAValue) {
  const std::string single = "09 01 1C 02 00 00 05 2C 00 00 00 01 39 00 4E ";
  ExpectAnswers(ConfirmedService::confirmedCovNotification,
                {{single + "09 55 2E 21 01 2F 4F", "ok"}, {single + "4F", "reject 5"}});
  // The unconfirmed form of the same empty notification gets no Reject.
  ExpectApdus({{"10 02 " + single + "4F", ""}});

  const std::string multiple = "09 01 1C 02 00 00 05 29 00 4E ";
  const std::string changed = "0C 00 00 00 01 1E 09 55 2E 21 01 2F 1F ";
  // One object with a value does not make up for another with an empty list: the last request is
  // rejected as a whole.
  ExpectAnswers(ConfirmedService::confirmedCovNotificationMultiple,
                {{multiple + changed + "4F", "ok"},
                 {multiple + "4F", "reject 5"},
                 {multiple + changed + "0C 00 00 00 02 1E 1F 4F", "reject 5"}});
}

TEST_F(MessageServicesTest, AnEventNotificationGoesToTheHostAndThenToLocalObjects) {
  const WatchingLog& watcher = *device.AddObjectWithState<WatchingLog>(1);
  std::vector<std::string> told;
  host.callbacks.HookEventNotification = [&](uint32_t, bool confirmed, const auto&, Octets values, const PeerFields&) {
    told.push_back((confirmed ? "confirmed " : "") + ToHex(values));
  };
  const auto event = [](const std::string& initiator, const std::string& timeStamp, const std::string& rest) {
    return "09 01 1C " + initiator + " 2C 00 00 00 01 3E " + timeStamp + " 3F 49 01 59 64 69 01 " + rest;
  };
  const std::string values = "CE 1E 0E 19 01 0F 1A 04 80 1F CF";
  const std::string alarm = "89 00 99 01 A9 00 B9 02 ";
  // An acknowledgement notification (89 02) that also carries the ack-required flag 99 01, which
  // does not belong there.
  const std::string overfullAck = event("02 00 00 05", "19 07", "89 02 99 01 B9 02");

  ExpectApdus({{"00 05 01 02 " + event("02 00 00 05", "19 07", alarm + values), "20 01 02"},
               {"10 03 " + event("02 05 EF 9E", "19 07", alarm), ""},           // our own
               {"10 03 " + event("02 00 00 05", "0C 19 00 00 00", alarm), ""},  // at hour 25
               {"00 05 01 02 " + overfullAck, "60 01 02"},
               {"10 03 " + overfullAck, ""}});
  // The host is told of our own event and of the one at hour 25, but of neither overfull
  // acknowledgement.
  EXPECT_THAT(told, ElementsAre("confirmed " + values, "", ""));
  // Of the three events told to the host, just one counts as a received offer at the local log.
  EXPECT_EQ(watcher.offers, 1);
  EXPECT_THAT(log.Take(), HasSubstr("Not delivering an invalid event notification"));
}

}  // namespace
}  // namespace QVRBACnetStack
