/*
 * Checks what a device does as time passes: elapsed time, communication control, abandoned backups
 * and restores, and local time. Time comes from two sources that the tests move by hand: the
 * seconds passed to Loop, and the two system time callbacks, which read the fixture's fields. Most
 * state is set first, then the clock is moved to just before and just past the moment at which the
 * device should act.
 */
#include "stack/database/DeviceFixture.h"

namespace QVRBACnetStack {
namespace {

class DeviceManagementTest : public DeviceFixture {
 protected:
  void UseSeconds() {
    callbacks.CallbackGetSystemTime = [this] { return seconds; };
  }
  void UseMilliseconds() {
    callbacks.CallbackGetSystemTimeMilliseconds = [this] { return milliseconds; };
  }

  uint64_t Tick(int64_t now) {
    device.Loop({now, callbacks});
    return device.GetElapsedMilliseconds();
  }

  // Sets the clock it is given, which must be one of the two fields. The device sees the change
  // only if the callback that reads this field has been installed.
  bool ExpiredAt(uint64_t& clock, uint64_t time) {
    clock = time;
    return device.HasDeviceCommunicationControlExpired(callbacks);
  }

  uint64_t seconds = 1000;
  uint64_t milliseconds = 5000;
};

TEST_F(DeviceManagementTest, ElapsedTimeTakesTheFinerClockAndNeverRunsBack) {
  EXPECT_EQ(Tick(100), 0u);
  EXPECT_EQ(Tick(102), 2000u);
  EXPECT_EQ(Tick(50), 0u);
  UseMilliseconds();
  // The millisecond clock has no earlier reading yet, so this pass still counts the seconds from
  // 50 to 51.
  EXPECT_EQ(Tick(51), 1000u);
  milliseconds += 15;
  // Now the milliseconds decide: 15, although the seconds jumped by 48.
  EXPECT_EQ(Tick(99), 15u);
  milliseconds -= 1;
  EXPECT_EQ(Tick(99), 0u);
  callbacks.CallbackGetSystemTimeMilliseconds = nullptr;
  // The seconds were remembered while the finer clock was in use, so the step is 99 to 100 and not
  // 51 to 100.
  EXPECT_EQ(Tick(100), 1000u);
}

TEST_F(DeviceManagementTest, CommunicationControlEndsAfterItsDuration) {
  // Without a clock a duration could not be measured, so a timed request is refused and leaves
  // nothing active.
  EXPECT_FALSE(device.SetDeviceCommunicationControlForDuration(EnableDisable::disable, 1, callbacks));
  EXPECT_FALSE(device.SetDeviceCommunicationControl(EnableDisable{3}));
  EXPECT_FALSE(device.IsDeviceCommunicationControlActive());

  UseSeconds();
  ASSERT_TRUE(device.SetDeviceCommunicationControlForDuration(EnableDisable::disable, 1, callbacks));
  EXPECT_TRUE(device.IsDeviceCommunicationDisabled());
  // The duration is in minutes: 1000 + 60 makes 1060 the first second that counts as expired.
  EXPECT_FALSE(ExpiredAt(seconds, 1059));
  EXPECT_TRUE(ExpiredAt(seconds, 1060));

  UseMilliseconds();
  ASSERT_TRUE(device.SetDeviceCommunicationControlForDuration(EnableDisable::disableInitiation, 2, callbacks));
  EXPECT_FALSE(device.IsDeviceCommunicationDisabled());
  // With both clocks installed the milliseconds are used: 5000 + 2 * 60'000 = 125'000.
  EXPECT_FALSE(ExpiredAt(milliseconds, 124'999));
  EXPECT_TRUE(ExpiredAt(milliseconds, 125'000));

  ASSERT_TRUE(device.SetDeviceCommunicationControlForDuration(EnableDisable::disable, std::nullopt, callbacks));
  EXPECT_FALSE(ExpiredAt(milliseconds, UINT64_MAX - 1));
  ASSERT_TRUE(device.SetDeviceCommunicationControlForDuration(EnableDisable::disable, 1, callbacks));
  // One minute from UINT64_MAX - 1 does not fit in 64 bits. A wrapped sum would be 59'998, long
  // past, and would end the control at once.
  EXPECT_FALSE(ExpiredAt(milliseconds, UINT64_MAX - 1));
}

TEST_F(DeviceManagementTest, AnAbandonedBackupGivesBackTheEarlierStatus) {
  int completions = 0;
  callbacks.CallbackCompleteBackup = [&](uint32_t) { return ++completions > 0; };
  device.SetSystemStatus(DeviceStatus::downloadRequired);
  device.EnterBackupSystemStatus();
  device.SetBackupAndRestoreState(BackupState::performingABackup);
  // The clock adjustment moves the deadline along, from 90 to 100. The device still waits at 100
  // and gives up at 101.
  device.SetBackupAndRestoreDeadline(90);
  device.HandleClockAdjustment(10);

  Tick(100);
  EXPECT_EQ(device.GetSystemStatus(), DeviceStatus::backupInProgress);
  Tick(101);
  Tick(102);
  // The pass at 102 must not complete the backup a second time.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(device.GetBackupAndRestoreState(), BackupState::idle);
  EXPECT_EQ(device.GetSystemStatus(), DeviceStatus::downloadRequired);
}

TEST_F(DeviceManagementTest, AnAbandonedRestoreLeavesTheDeviceAsTheHostCanRecoverIt) {
  for (const bool recovers : {true, false}) {
    // The host is told that the restore was aborted, and its answer decides the status:
    // operational if it could recover, otherwise downloadRequired.
    callbacks.CallbackCompleteRestore = [=](uint32_t, bool aborted) { return aborted && recovers; };
    device.SetSystemStatus(DeviceStatus::downloadInProgress);
    device.SetBackupAndRestoreState(BackupState::performingARestore);
    device.HandleClockAdjustment(1);  // starts no deadline
    Tick(100);
    EXPECT_EQ(device.GetBackupAndRestoreState(), BackupState::performingARestore);

    device.SetBackupAndRestoreDeadline(50);
    // 50 - 100 gives -50, which must still count as a deadline, so the pass at 2 abandons the
    // restore.
    device.HandleClockAdjustment(-100);  // ends none
    Tick(2);
    EXPECT_EQ(device.GetSystemStatus(), recovers ? DeviceStatus::operational : DeviceStatus::downloadRequired);
  }
  EXPECT_FALSE(device.SetSystemStatus(DeviceStatus{6}));
  EXPECT_FALSE(device.SetBackupAndRestoreState(BackupState{7}));
}

TEST_F(DeviceManagementTest, LocalTimeFollowsTheOffsetAndDaylightSaving) {
  EXPECT_EQ(device.LocalTimeFromUtc(100'000, callbacks), 100'000);
  Store(kDevice, PropertyId::utcOffset, BACnetPrimitiveINT(300));
  Store(kDevice, PropertyId::daylightSavingsStatus, BACnetPrimitiveBOOL(true));
  EXPECT_EQ(device.GetUtcOffset(callbacks), 300);
  // The host refuses to answer, yet the stored daylight saving flag still counts. The offset is
  // subtracted and daylight saving gives an hour back: 300 - 60 = 240 minutes.
  callbacks.CallbackGetPropertyBool = [](const PropertyAddress&, bool&, ErrorCode&) { return false; };
  EXPECT_EQ(device.LocalTimeFromUtc(100'000, callbacks), 100'000 - 240 * 60);
}

TEST_F(DeviceManagementTest, TheLocalDateMustBeCompleteButMayLackItsWeekday) {
  const auto weekdayOf = [&](uint8_t month, uint8_t day, uint8_t weekday) {
    // Years count from 1900, so 126 is 2026, and 4 January 2026 is a Sunday.
    Store(kDevice, PropertyId::localDate, BACnetPrimitiveDATE(126, month, day, weekday));
    const std::optional<LocalDate> date = device.GetLocalDate(callbacks);
    return date ? date->weekday : -1;
  };
  // 255 means unspecified. The missing weekday is worked out from the date, and the result counts
  // from Monday as 0, so Sunday is 6.
  EXPECT_EQ(weekdayOf(1, 4, 255), 6);
  // A weekday that is given is taken over without checking it against the date: 3 becomes 2.
  EXPECT_EQ(weekdayOf(1, 4, 3), 2);
  EXPECT_EQ(weekdayOf(1, 255, 3), -1);
  EXPECT_EQ(weekdayOf(13, 4, 255), -1);
}

}  // namespace
}  // namespace QVRBACnetStack
