/*
 * Drives the access control objects of a BACnet stack through a fake host and compares the encoded
 * bytes that reads and writes give. A test adds instance 1 of a type, sets its state directly or
 * through served host properties, lets the host's clock run, then reads the properties back. Time
 * matters throughout: pulses, lockouts, expiry and alarms move on when the clock is advanced. In
 * the byte strings, 91 leads an enumerated value, 21 an unsigned one, 31 a signed one, 10 and 11
 * are false and true, and 00 is null. Error 2/37 means that the value is out of range.
 */
#include <gmock/gmock.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/objects/access/BACnetStackAccessCredential.h"
#include "stack/objects/access/BACnetStackAccessDoor.h"
#include "stack/objects/access/BACnetStackAccessPoint.h"
#include "stack/objects/access/BACnetStackAccessRights.h"
#include "stack/objects/access/BACnetStackAccessUser.h"
#include "stack/objects/access/BACnetStackAccessZone.h"
#include "stack/objects/access/BACnetStackCredentialDataInput.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "support/Coding.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::HasSubstr;

constexpr BACnetObjectIdentifier kDoor{ObjectType::accessDoor, 1};
constexpr BACnetObjectIdentifier kCredential{ObjectType::accessCredential, 1};
constexpr BACnetObjectIdentifier kUser{ObjectType::accessUser, 1};
constexpr BACnetObjectIdentifier kRights{ObjectType::accessRights, 1};
constexpr BACnetObjectIdentifier kZone{ObjectType::accessZone, 1};
constexpr BACnetObjectIdentifier kReader{ObjectType::credentialDataInput, 1};
constexpr BACnetObjectIdentifier kPoint{ObjectType::accessPoint, 1};

class AccessControlTest : public testing::Test {
 protected:
  AccessControlTest() {
    // Lets the stack start and takes away what it sends by itself, before a test adds its objects.
    host.Run();
    host.TakeSent();
  }

  template <class State, class... Arguments>
  State& Add(std::initializer_list<PropertyId> optionalProperties, Arguments&&... arguments) {
    // The object is instance 1, so a test can add one object of each type and reach it by the
    // constants above. The returned state stays with the device, and tests change it in place.
    const BACnetObjectIdentifier object{State::kObjectType, 1};
    State& state = *device.AddObjectWithState<State>(1, std::forward<Arguments>(arguments)...);
    for (const PropertyId property : optionalProperties) device.SetPropertyEnabled(object, property, true);
    host.Serve(object, outOfService, false);
    return state;
  }

  template <class Enum>
  void ServeEnum(BACnetObjectIdentifier object, PropertyId property, Enum value) {
    host.Serve(object, property, FakeHost::Enumerated{static_cast<uint32_t>(value)});
  }

  // Tells whether a change was reported since it was last asked. A COV log looks for itself only at the start of each
  // second, before these objects tick, so what it has by the end of that second was reported to it.
  auto Watch(BACnetObjectIdentifier object, PropertyId property) {
    // Each call takes the next log instance, so one test can watch several properties at the same
    // time.
    auto* watcher = device.AddObjectWithState<BACnetStackTrendLog>(++watchers_, 1u);
    watcher->SetLogDeviceObjectProperty({object.GetObjectType(), object.GetInstance(), property});
    watcher->SetLoggingType(LoggingType::cov);
    // Lets the log take its first records now. They are counted into the starting value of seen
    // below and do not pass for a reported change.
    host.Run();
    return [watcher, seen = watcher->GetTotalRecordCount()]() mutable {
      // Compares the count of the last call with the present one and keeps the present one, so
      // asking also clears the answer.
      return std::exchange(seen, watcher->GetTotalRecordCount()) != watcher->GetTotalRecordCount();
    };
  }

  BACnetDateTime In(int64_t seconds) const { return {static_cast<int64_t>(host.now) + seconds, 0}; }

  LogCapture log;
  FakeHost host;
  BACnetDBDevice& device = host.AddIpDevice();

 private:
  uint32_t watchers_ = 0;
};

// Access Door

class AccessDoorTest : public AccessControlTest {
 protected:
  static constexpr std::string_view kLock = "91 00", kUnlock = "91 01", kPulse = "91 02", kLongPulse = "91 03";

  void AddDoor(AccessDoorSettings settings) {
    Add<BACnetStackAccessDoor>({doorAlarmState, securedStatus}, std::move(settings));
    ServeEnum(kDoor, doorStatus, DoorStatus::closed);
  }
  void Command(std::string_view value, uint8_t priority) {
    EXPECT_EQ(host.Write(kDoor, presentValue, value, priority), "ok");
  }
  std::string After(uint64_t seconds, PropertyId property = presentValue) {
    // Advancing comes before the read, so After(0) reads what stands now.
    host.Advance(seconds);
    return host.Read(kDoor, property);
  }
};

TEST_F(AccessDoorTest, APulseRelinquishesItself) {
  // Door times are in tenths of a second: the pulse lasts 5 seconds and the extended pulse 10.
  AddDoor({.pulseTime = 50, .extendedPulseTime = 100});
  auto reported = Watch(kDoor, presentValue);
  Command(kPulse, 8);
  EXPECT_EQ(After(3), kPulse);
  Command(kPulse, 8);  // keeps its running time
  EXPECT_EQ(After(1), kPulse);
  // Drops the changes seen so far, so that the check below can come out true only through the end
  // of the pulse.
  reported();
  // 3 + 1 + 1 seconds make up the 5 of the first command. Had the repeated pulse started afresh at
  // 3, the door would stay open until 8.
  EXPECT_EQ(After(1), kLock);
  EXPECT_TRUE(reported());
  EXPECT_EQ(host.Read(kDoor, priorityArray, 8), "00");

  Command(kUnlock, 12);
  Command(kPulse, 8);
  host.Advance(3);
  // A pulse of the other kind does start its own time: it ends 10 seconds after this command, not
  // after the first pulse. The value then falls back to the unlock that still stands at priority
  // 12.
  Command(kLongPulse, 8);
  EXPECT_EQ(After(9), kLongPulse);
  EXPECT_EQ(After(1), kUnlock);
}

TEST_F(AccessDoorTest, AnEndedPulseLeavesTheTimeOfTheCommandThatStands) {
  AddDoor({.pulseTime = 10});
  device.SetPropertyEnabled(kDoor, lastCommandTime, true);
  Command(kUnlock, 12);
  const std::string unlockedAt = host.Read(kDoor, lastCommandTime);
  host.Advance(5);
  Command(kPulse, 8);
  // The pulse must first have moved the time, or the last check would pass without anything having
  // been restored.
  ASSERT_NE(host.Read(kDoor, lastCommandTime), unlockedAt);
  EXPECT_EQ(After(2), kUnlock);
  EXPECT_EQ(host.Read(kDoor, lastCommandTime), unlockedAt);
}

TEST_F(AccessDoorTest, APulseNeverWaitsUnderAHigherPriority) {
  AddDoor({.pulseTime = 50});
  Command(kPulse, 8);
  // The lock at priority 4 outranks the pulse, which is removed from slot 8 instead of being kept
  // to run later.
  Command(kLock, 4);
  EXPECT_EQ(host.Read(kDoor, priorityArray, 8), "00");
  // A pulse commanded below a standing higher priority is accepted but leaves its slot null.
  Command(kPulse, 9);
  EXPECT_EQ(host.Read(kDoor, priorityArray, 9), "00");
  // Once priority 4 is relinquished, no forgotten pulse may open the door, so the value is lock
  // again.
  Command("00", 4);
  EXPECT_EQ(After(0), kLock);
}

TEST_F(AccessDoorTest, ThePulseTimeBeginsWhereTheUnlockDelayEnds) {
  // Delay and pulse add up: 25 + 15 tenths are 4 seconds, so the pulse still stands after 3 and is
  // gone after 4.
  AddDoor({.pulseTime = 15, .unlockDelayTime = 25});
  Command(kPulse, 8);
  EXPECT_EQ(After(3), kPulse);
  EXPECT_EQ(After(1), kLock);

  Command(kUnlock, 12);  // an open lock needs no delay
  Command(kPulse, 8);
  // The 1.5 seconds of the pulse are over after 2. With the delay added it would still stand here.
  EXPECT_EQ(After(2), kUnlock);
}

TEST_F(AccessDoorTest, ADoorLeftOpenAfterRelockingRaisesAnAlarm) {
  AddDoor({.openTooLongTime = 100});
  auto reported = Watch(kDoor, doorAlarmState);
  ServeEnum(kDoor, doorStatus, DoorStatus::opened);
  Command(kUnlock, 8);
  // Standing open is no alarm while the door is unlocked, even for 20 seconds, which is twice the
  // limit.
  EXPECT_EQ(After(20, doorAlarmState), "91 00");
  Command(kLock, 8);
  EXPECT_EQ(After(9, doorAlarmState), "91 00");
  // The 10 seconds run from the lock command, so the alarm comes at 9 + 1 seconds and not before.
  EXPECT_EQ(After(1, doorAlarmState), "91 02");
  EXPECT_TRUE(reported());

  // While the object is out of service, the closed door does not clear the alarm. Back in service,
  // the next second does.
  host.Serve(kDoor, outOfService, true);
  ServeEnum(kDoor, doorStatus, DoorStatus::closed);
  EXPECT_EQ(After(1, doorAlarmState), "91 02");
  host.Serve(kDoor, outOfService, false);
  EXPECT_EQ(After(1, doorAlarmState), "91 00");

  Command(kUnlock, 8);
  Command(kLock, 8);  // found closed, which ends the watch
  // Opening the door after the watch has ended does not start it again, although 20 seconds pass.
  ServeEnum(kDoor, doorStatus, DoorStatus::opened);
  EXPECT_EQ(After(20, doorAlarmState), "91 00");
}

TEST_F(AccessDoorTest, ChecksAndMasksWhatIsWritten) {
  AddDoor({.maskedAlarmValues = {DoorAlarmState::tamper}});
  host.Serve(kDoor, outOfService, true);
  // Lock, unlock and the two pulses take up 0 to 3, so 4 is the first value to be refused.
  EXPECT_EQ(host.Write(kDoor, presentValue, "91 04", 8), "error 2/37");
  EXPECT_EQ(host.Write(kDoor, doorAlarmState, "91 09"), "error 2/37");
  EXPECT_EQ(host.Write(kDoor, doorAlarmState, "91 03"), "ok");
  EXPECT_EQ(host.Read(kDoor, doorAlarmState), "91 03");
  // Tamper is masked: the write succeeds, but the state goes to normal and the 03 written before
  // does not remain.
  EXPECT_EQ(host.Write(kDoor, doorAlarmState, "91 04"), "ok");
  EXPECT_EQ(host.Read(kDoor, doorAlarmState), "91 00");
  EXPECT_EQ(host.Read(kDoor, securedStatus), "91 01");
}

TEST_F(AccessDoorTest, IsSecuredOnlyWhenClosedAndLocked) {
  AddDoor({});
  // As long as the door has no Lock_Status, being closed under a lock command is enough to be
  // secured.
  EXPECT_EQ(host.Read(kDoor, securedStatus), "91 00");
  // Once Lock_Status exists but the host has not given its value, the answer is unknown, 02,
  // rather than a guess from the command.
  device.SetPropertyEnabled(kDoor, lockStatus, true);
  EXPECT_EQ(host.Read(kDoor, securedStatus), "91 02");
  ServeEnum(kDoor, lockStatus, LockStatus::unlocked);
  EXPECT_EQ(host.Read(kDoor, securedStatus), "91 01");
  ServeEnum(kDoor, lockStatus, LockStatus::locked);
  EXPECT_EQ(host.Read(kDoor, securedStatus), "91 00");
  // The command counts as well as the reported lock: an unlock makes the door unsecured although
  // the lock still says locked.
  Command(kUnlock, 8);
  EXPECT_EQ(host.Read(kDoor, securedStatus), "91 01");
  Command(kLock, 8);
  ServeEnum(kDoor, doorStatus, DoorStatus::opened);
  EXPECT_EQ(host.Read(kDoor, securedStatus), "91 01");
}

// Access Credential, User, Rights and Zone

TEST_F(AccessControlTest, ACredentialIsActiveBetweenItsTwoTimes) {
  AccessCredentialValues& values = Add<BACnetStackAccessCredential>({}).GetValues();
  values.activationTime = In(2);
  values.expirationTime = In(4);
  auto reported = Watch(kCredential, credentialStatus);
  EXPECT_EQ(host.Read(kCredential, reasonForDisable), "91 03");
  // The activation time itself already counts as active.
  host.Advance(2);
  EXPECT_TRUE(reported());
  host.Advance(2);
  // The expiration time is inclusive too: at 4 seconds the credential is still active, and it
  // expires one second later with reason 04.
  EXPECT_EQ(host.Read(kCredential, credentialStatus), "91 01");
  host.Advance(1);
  EXPECT_TRUE(reported());
  EXPECT_EQ(host.Read(kCredential, reasonForDisable), "91 04");
}

TEST_F(AccessControlTest, ACredentialListsEveryReasonForDisable) {
  constexpr int64_t kDay = 86400;
  AccessCredentialValues& values = Add<BACnetStackAccessCredential>({}).GetValues();
  values.absenteeLimit = 2;
  values.absenteeReferenceTime = In(-3 * kDay);
  auto reported = Watch(kCredential, credentialStatus);
  // Three days after the reference time, a limit of 2 does not yet disable the credential. The day
  // added below does.
  EXPECT_EQ(host.Read(kCredential, reasonForDisable), "");
  EXPECT_EQ(host.Write(kCredential, credentialDisable, "91 04"), "error 2/37");
  EXPECT_EQ(host.Write(kCredential, credentialDisable, "91 02"), "ok");
  EXPECT_TRUE(reported());

  values.usesRemaining = 0;
  host.now += kDay;
  host.Run();
  // Three causes stand side by side: no uses left gives 07, absence 08 and the manual disable 09.
  EXPECT_EQ(host.Read(kCredential, reasonForDisable), "91 07 91 08 91 09");
  EXPECT_EQ(host.Read(kCredential, credentialStatus), "91 00");
}

TEST_F(AccessControlTest, AUsersListsChangeWholeOrNotAtAll) {
  // The object type sits in the upper ten bits of each identifier: 08 C0 00 02 is access user 2,
  // while 08 00 00 01 is access credential 1, which Members refuses.
  const std::string first = "1C 08 C0 00 02", second = "1C 08 C0 00 03", credential = "1C 08 00 00 01";
  const auto remove = [&](const std::string& elements) {
    return host.Request(ConfirmedService::removeListElement,
                        PropertyReferenceHex(kUser, members) + " 3E " + elements + " 3F");
  };
  device.AddObject(kUser);
  EXPECT_EQ(host.Write(kUser, members, first + " " + second), "ok");
  EXPECT_EQ(host.Write(kUser, members, first + " " + credential), "error 2/37");
  EXPECT_EQ(host.Write(kUser, credentials, credential), "ok");
  // The list holds this member once, so the second copy finds nothing to remove. The whole request
  // fails, and the first copy must not be gone either.
  EXPECT_THAT(remove(second + " " + second), HasSubstr("5/81"));
  EXPECT_EQ(host.Read(kUser, members), first + " " + second);
  EXPECT_EQ(remove(first), "ok");
  EXPECT_EQ(host.Read(kUser, members), second);
  EXPECT_EQ(host.Read(kUser, memberOf), "");
  EXPECT_EQ(host.Write(kUser, credentials, ""), "ok");
  EXPECT_EQ(host.Read(kUser, credentials), "");

  // What no request can bring, since the write engine checks each element's datatype first.
  BACnetAbstractSyntaxType notAReference;
  // Encodes a real number, which is no reference of any kind.
  ASSERT_TRUE(DecodeAll(notAReference, "44 00 00 00 00"));
  BACnetStackErrorContainer error;
  // Takes away earlier messages, so that the match below can come only from the direct write.
  log.Take();
  auto& user = *device.FindState<BACnetStackAccessUser>(kUser.GetInstance());
  EXPECT_TRUE(user.WriteGenerated({device, host.callbacks, kUser}, {members, {}, notAReference, error}).IsFailed());
  EXPECT_THAT(log.Take(),
              HasSubstr("BACnetStackAccessUser::SetProperty - element[0] is not a valid BACnetDeviceObjectReference"));
  EXPECT_EQ(host.Read(kUser, members), second);
}

TEST_F(AccessControlTest, AZoneCountsAgainstItsLimits) {
  AccessZoneValues& values = Add<BACnetStackAccessZone>({}).GetValues();
  values.occupancyLowerLimit = 2;
  values.occupancyUpperLimit = 10;
  auto countReported = Watch(kZone, occupancyCount);
  auto stateReported = Watch(kZone, occupancyState);
  // Each step is an adjustment with the resulting count and state. From 0, +2 meets the lower
  // limit, +7 gives 9, +1 meets the upper limit of 10 and +2 goes above it to 12. EC is -20, which
  // would give -8 but stops at 0, below the lower limit.
  const std::array<const char*, 3> steps[] = {
      {"31 02", "21 02", "91 02"}, {"31 07", "21 09", "91 00"}, {"31 01", "21 0A", "91 03"},
      {"31 02", "21 0C", "91 04"}, {"31 EC", "21 00", "91 01"}, {"31 05", "21 05", "91 00"},
  };
  for (const auto& [adjustment, count, state] : steps) {
    EXPECT_EQ(host.Write(kZone, adjustValue, adjustment), "ok");
    EXPECT_EQ(host.Read(kZone, occupancyCount), count);
    EXPECT_EQ(host.Read(kZone, occupancyState), state);
    // Each step is chosen to change both count and state, so both logs must have something new.
    EXPECT_TRUE(countReported() && stateReported()) << adjustment;
  }

  // With counting disabled an adjustment is accepted but has no effect, and the count reads 0. The
  // 5 from the last step is kept, as the out of service read shows.
  values.occupancyCountEnable = false;
  EXPECT_EQ(host.Write(kZone, adjustValue, "31 01"), "ok");
  EXPECT_EQ(host.Read(kZone, adjustValue), "31 00");
  EXPECT_EQ(host.Read(kZone, occupancyCount), "21 00");
  EXPECT_EQ(host.Read(kZone, occupancyState), "91 05");
  host.Serve(kZone, outOfService, true);
  EXPECT_EQ(host.Read(kZone, occupancyCount), "21 05");

  values.occupancyCountEnable = true;
  EXPECT_EQ(host.Write(kZone, occupancyCount, "21 07"), "ok");
  // Even with counting enabled again, an adjustment does not move the count while the zone is out
  // of service.
  EXPECT_EQ(host.Write(kZone, adjustValue, "31 01"), "ok");
  EXPECT_EQ(host.Read(kZone, occupancyCount), "21 07");
}

TEST_F(AccessControlTest, ReferencesFollowARenumberedDevice) {
  const auto pointIn = [](const std::string& device) { return "0C " + device + " 1C 08 40 00 01"; };
  const auto rightsIn = [](const std::string& device) { return "0E 0C " + device + " 1C 08 80 00 01 0F 19 01"; };
  const auto ruleIn = [&](const std::string& device) {
    // A rule names the device twice, in its time range and in its location, and both places must
    // follow the new number.
    return "09 00 1E 0C 04 40 00 01 19 55 3C " + device + " 1F 29 00 3E " + pointIn(device) + " 3F 49 01";
  };
  const std::string own = "02 05 EF 9E", renumbered = "02 00 00 07", other = "02 00 00 09";
  const auto point = Decoded<BACnetDeviceObjectReference>(pointIn(own));
  // The second exit point lies in device 9 and must keep its number, since only references to the
  // renumbered device may change.
  Add<BACnetStackAccessZone>({}).GetValues().exitPoints = {point, Decoded<BACnetDeviceObjectReference>(pointIn(other))};
  Add<BACnetStackAccessPoint>({zoneFrom}).GetSettings().zoneFrom = point;
  Add<BACnetStackAccessRights>({}).SetPositiveAccessRules({Decoded<BACnetAccessRule>(ruleIn(own))});
  Add<BACnetStackAccessCredential>({}).GetValues().assignedAccessRights = {
      Decoded<BACnetAssignedAccessRights>(rightsIn(own))};

  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 7));
  host.Run();
  host.TakeSent();
  EXPECT_EQ(host.Read(kZone, exitPoints), pointIn(renumbered) + " " + pointIn(other));
  EXPECT_EQ(host.Read(kPoint, zoneFrom), pointIn(renumbered));
  EXPECT_EQ(host.Read(kRights, positiveAccessRules), ruleIn(renumbered));
  EXPECT_EQ(host.Read(kCredential, assignedAccessRights), rightsIn(renumbered));
}

// Credential Data Input

TEST_F(AccessControlTest, AReaderShowsAFactorAsItsFormatsMakeItOut) {
  auto& reader = Add<BACnetStackCredentialDataInput>({});
  const auto format = Decoded<BACnetAuthenticationFactorFormat>("09 03");
  // Both formats are of type 3 and differ in their class, 5 and 6.
  reader.SetSupportedFormats({format, format}, {5, 6});
  // Pairs of a presented and a shown factor. Type 3 with class 6 fits a format and stays. Class 7
  // fits none, so the first class for that type, 5, is shown. An error factor, type 01, passes
  // unchanged. An undefined one gets class 0, and the unsupported type 4 becomes undefined. The
  // value AA is kept in all five.
  const std::pair<const char*, const char*> cases[] = {
      {"09 03 19 06 29 AA", "09 03 19 06 29 AA"}, {"09 03 19 07 29 AA", "09 03 19 05 29 AA"},
      {"09 01 19 07 29 AA", "09 01 19 07 29 AA"}, {"09 00 19 07 29 AA", "09 00 19 00 29 AA"},
      {"09 04 19 05 29 AA", "09 00 19 00 29 AA"},
  };
  device.SetPropertyWritable(kReader, presentValue, true);
  auto reported = Watch(kReader, updateTime);
  for (const auto& [presented, shown] : cases) {
    EXPECT_EQ(host.Write(kReader, presentValue, presented), "ok");
    EXPECT_EQ(host.Read(kReader, presentValue), shown);
    EXPECT_TRUE(reported());
  }
  host.Advance(2);
  // The update time is a sequence number: five writes make 5, and time passing adds nothing.
  EXPECT_EQ(host.Read(kReader, updateTime), "19 05");

  host.Serve(kReader, outOfService, true);
  host.Advance(1);
  // Out of service, the last factor reads just as it was presented, without the formats applied.
  // That counts as update 6.
  EXPECT_EQ(host.Read(kReader, presentValue), "09 04 19 05 29 AA");
  EXPECT_EQ(host.Read(kReader, updateTime), "19 06");
  EXPECT_TRUE(reported());

  const BACnetAuthenticationFactor factor(AuthenticationFactorType::error, 0, {});
  // Makes updates 7 to 65536. The number wraps from 65535 to 1 and leaves out 0.
  for (unsigned number = 7; number <= UINT16_MAX + 1; ++number) reader.SetPresentValueDirect(factor);
  EXPECT_EQ(host.Read(kReader, updateTime), "19 01");
}

// Access Point

TEST_F(AccessControlTest, ALockoutRelinquishesItself) {
  auto& point = Add<BACnetStackAccessPoint>({failedAttempts});
  point.GetSettings().lockoutRelinquishTime = 30;
  point.SetFailedAttempts(3);
  auto reported = Watch(kPoint, accessEvent);
  EXPECT_EQ(host.Write(kPoint, lockout, "11"), "ok");
  EXPECT_EQ(host.Read(kPoint, accessEvent), "91 07");
  EXPECT_TRUE(reported());
  host.Advance(29);
  // Repeated one second before the end. The lockout still ends at 30 seconds, and a tag of 2 below
  // shows that just the lockout and its end were events.
  EXPECT_EQ(host.Write(kPoint, lockout, "11"), "ok");  // no event, and no more time
  EXPECT_EQ(host.Read(kPoint, failedAttempts), "21 03");
  host.Advance(1);
  EXPECT_TRUE(reported());
  EXPECT_EQ(host.Read(kPoint, lockout), "10");
  EXPECT_EQ(host.Read(kPoint, accessEvent), "91 08");
  EXPECT_EQ(host.Read(kPoint, accessEventTag), "21 02");
  // The end of the lockout also clears the three failed attempts.
  EXPECT_EQ(host.Read(kPoint, failedAttempts), "21 00");

  point.GetSettings().failedAttemptsTime = 2;
  point.SetFailedAttempts(1);
  host.Advance(2);
  EXPECT_EQ(host.Read(kPoint, failedAttempts), "21 00");
}

TEST_F(AccessControlTest, OutOfServiceIsAnAccessEventOnlyWhenItChanges) {
  Add<BACnetStackAccessPoint>({});
  // Until the host answers, it tells neither a change nor how the point stands.
  host.Serve(kPoint, outOfService, ErrorCode::unknownProperty);
  host.Advance(1);
  host.Serve(kPoint, outOfService, true);
  host.Advance(1);
  // The first value learned is a starting point, not a change, so no event is counted. The point
  // does show itself disabled, 02.
  EXPECT_EQ(host.Read(kPoint, accessEventTag), "21 00");
  EXPECT_EQ(host.Read(kPoint, authenticationStatus), "91 02");
  // A failed read is not a change either: the last known value, true, remains what the next answer
  // is compared with.
  host.Serve(kPoint, outOfService, ErrorCode::other);
  host.Advance(1);
  EXPECT_EQ(host.Read(kPoint, accessEventTag), "21 00");
  host.Serve(kPoint, outOfService, false);
  host.Advance(2);
  EXPECT_EQ(host.Read(kPoint, accessEvent), "91 0B");
  EXPECT_EQ(host.Read(kPoint, accessEventTag), "21 01");
}

TEST_F(AccessControlTest, EachAccessEventIsLaterThanTheLast) {
  auto& point = Add<BACnetStackAccessPoint>({});
  const auto fire = [&](std::string_view time) {
    point.FireAccessEvent(AccessEvent::granted, Decoded<BACnetDateTime>(time),
                          UnsetReference(ObjectType::accessCredential));
    return host.Read(kPoint, accessEventTime);
  };
  point.StartRecording();
  EXPECT_EQ(fire("A4 7D 0C 1F 03 B4 17 3B 3B 62"), "2E A4 7D 0C 1F 03 B4 17 3B 3B 62 2F");
  // The same time again is moved on by a hundredth of a second, from 62 to 63 in the last byte.
  EXPECT_EQ(fire("A4 7D 0C 1F 03 B4 17 3B 3B 62"), "2E A4 7D 0C 1F 03 B4 17 3B 3B 63 2F");
  // A time with unspecified fields is stored as given.
  EXPECT_EQ(fire("A4 7D 0C 1F 03 B4 FF FF FF FF"), "2E A4 7D 0C 1F 03 B4 FF FF FF FF 2F");
  // Almost a year too early, this one lands a hundredth after 23:59:59.99 on 31 December 2025. The
  // carry runs through to the year, and the weekday moves from 3 to 4.
  EXPECT_EQ(fire("A4 7D 01 01 03 B4 00 00 00 00"), "2E A4 7E 01 01 04 B4 00 00 00 00 2F");
  for (int count = 0; count < 5; ++count) {
    EXPECT_EQ(fire("A4 FE 0C 1F 02 B4 17 3B 3B 63"), "2E A4 FE 0C 1F 02 B4 17 3B 3B 63 2F");  // the end of 2154
  }
  const std::vector<AccessEventRecord> recorded = point.FinishRecording();
  // Nine events were fired, but the recording holds the latest eight, so it begins with tag 2.
  ASSERT_EQ(recorded.size(), 8u);
  EXPECT_EQ(recorded.front().tag, 2u);
}

TEST_F(AccessControlTest, APointWithoutAnActivePolicyIsMisconfigured) {
  Add<BACnetStackAccessPoint>({}).GetSettings().activeAuthenticationPolicy = 0;
  ServeEnum(kPoint, reliability, 0);
  // The missing policy outweighs the reliability of 0 that the host serves. Once a valid policy is
  // written, the host's value shows again.
  EXPECT_EQ(host.Read(kPoint, reliability), "91 0A");
  EXPECT_EQ(host.Write(kPoint, activeAuthenticationPolicy, "21 00"), "error 2/37");
  EXPECT_EQ(host.Write(kPoint, activeAuthenticationPolicy, "21 02"), "error 2/37");
  EXPECT_EQ(host.Write(kPoint, activeAuthenticationPolicy, "21 01"), "ok");
  EXPECT_EQ(host.Read(kPoint, reliability), "91 00");

  EXPECT_EQ(host.Write(kPoint, threatLevel, "21 64"), "ok");
  // The threat level ends at 100, hex 64.
  EXPECT_EQ(host.Write(kPoint, threatLevel, "21 65"), "error 2/37");
  EXPECT_EQ(host.Read(kPoint, threatLevel), "21 64");
}

}  // namespace
}  // namespace QVRBACnetStack
