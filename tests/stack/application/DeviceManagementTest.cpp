/*
 * Tests the services that manage a device from outside: switching its communication off and on,
 * reinitializing it, life safety operations, and backup and restore. The host application decides
 * through callbacks, and the fixture's callbacks take their decision from members that a test sets
 * before it sends a request. Answers are compared as text, such as "error 4/26" for error class 4
 * and code 26. Most tests are sequences in which each request starts from the state the one before
 * left behind.
 */
#include "stack/application/ServiceTest.h"
#include "stack/enums/ObjectEnums.h"

namespace QVRBACnetStack {
namespace {

constexpr auto kControl = ConfirmedService::deviceCommunicationControl;
constexpr auto kReinitialize = ConfirmedService::reinitializeDevice;
const std::string kPassword = " 2A 00 41";  // "A"

class DeviceManagementTest : public ServiceTest {
 protected:
  using State = ReinitializedStateOfDevice;

  DeviceManagementTest() {
    // Consents only to the password "A", so a missing or different one is a refusal.
    host.callbacks.CallbackDeviceCommunicationControl = [](uint32_t, EnableDisable, auto password, auto, ErrorCode&) {
      return password == "A";
    };
    host.callbacks.CallbackReinitializeDevice = [this](uint32_t, State, auto, ErrorCode& error) {
      if (refusal) error = *refusal;
      return !refusal;
    };
  }

  // Sends no password. Only one digit fits behind the 0, so the state must be below 10.
  std::string Reinitialize(State state) {
    return host.Request(kReinitialize, "09 0" + std::to_string(static_cast<int>(state)));
  }

  // Empty means that the host agrees; otherwise it is the error the host refuses with.
  std::optional<ErrorCode> refusal;
};

TEST_F(DeviceManagementTest, CommunicationControlNeedsTheHostsConsent) {
  // 02 disables initiation only, 01 disables everything and 03 is not defined. 01 is denied even
  // with the right password, and 03 is rejected rather than answered with an error.
  ExpectAnswers(kControl, {
                              {"19 02", "error 4/26"},
                              {"19 02 2A 00 42", "error 4/26"},
                              {"19 01" + kPassword, "error 5/29"},
                              {"19 03" + kPassword, "reject 8"},
                          });
  // With no callback there is nobody to consent, and the answer is the same as for a wrong
  // password.
  host.callbacks.CallbackDeviceCommunicationControl = nullptr;
  EXPECT_EQ(host.Request(kControl, "19 02" + kPassword), "error 4/26");
  // 09 01 asks for a duration of one minute, which cannot be measured without a clock.
  host.callbacks.CallbackGetSystemTime = nullptr;
  EXPECT_EQ(host.Request(kControl, "09 01 19 02" + kPassword), "error 5/45");
  EXPECT_FALSE(device.IsDeviceCommunicationControlActive());
}

TEST_F(DeviceManagementTest, WithoutInitiationTheDeviceStillAnswersUntilItIsReleased) {
  ASSERT_EQ(host.Request(kControl, "09 01 19 02" + kPassword), "ok");
  EXPECT_THAT(host.Ask("10 08"), testing::StartsWith("10 00"));
  EXPECT_THAT(host.Ask("10 07 2C 00 00 00 01"), testing::StartsWith("10 01"));
  EXPECT_EQ(host.Read(kInput, PropertyId::objectType), "91 00");
  // The minute is tested from both sides, at 59 and at 61 seconds.
  host.Advance(59);
  EXPECT_FALSE(device.HasDeviceCommunicationControlExpired(host.callbacks));
  host.Advance(2);
  // Either the device has already dropped the expired state or it reports it as expired; both are
  // accepted.
  EXPECT_TRUE(!device.IsDeviceCommunicationControlActive() ||
              device.HasDeviceCommunicationControlExpired(host.callbacks));

  // Without a duration the state has no end of its own. Activating changes leaves it in place, and
  // a warm start lifts it.
  host.Request(kControl, "19 02" + kPassword);
  EXPECT_EQ(Reinitialize(State::activateChanges), "ok");
  EXPECT_TRUE(device.IsDeviceCommunicationInitiationDisabled());
  EXPECT_EQ(Reinitialize(State::warmstart), "ok");
  EXPECT_FALSE(device.IsDeviceCommunicationControlActive());
}

TEST_F(DeviceManagementTest, ADisabledDeviceAnswersOnlyWhatCanEnableIt) {
  // Set directly on the device, because the service itself refuses a full disable.
  device.SetDeviceCommunicationControlForDuration(EnableDisable::disable, 1, host.callbacks);
  EXPECT_EQ(host.Read(kInput, PropertyId::objectType), "no answer");
  EXPECT_EQ(host.Ask("10 08"), "");
  // The device stays silent to reads and Who-Is, but this service is still executed and gets an
  // error as its answer.
  EXPECT_EQ(Reinitialize(State::endBackup), "error 5/83");
  host.Advance(61);
  EXPECT_EQ(host.Read(kInput, PropertyId::objectType), "91 00");

  device.SetDeviceCommunicationControl(EnableDisable::disable);
  // Enabling is the way out when no duration was set.
  EXPECT_EQ(host.Request(kControl, "19 00" + kPassword), "ok");
  EXPECT_EQ(host.Read(kInput, PropertyId::objectType), "91 00");
}

TEST_F(DeviceManagementTest, ARefusedReinitializationGetsTheErrorOfItsService) {
  // 8 is the first value after the defined states, the last of which is 7, activateChanges.
  EXPECT_EQ(Reinitialize(State{8}), "reject 8");
  // The fixture has no backup callbacks here, so backup counts as not supported.
  EXPECT_EQ(Reinitialize(State::startBackup), "error 5/45");
  // The host gives only a code and the class is added to it. An abort code becomes an Abort, while
  // a reject code and a refusal that claims success both fall back to service request denied,
  // 5/29.
  for (const auto& [code, answer] : std::initializer_list<std::pair<ErrorCode, const char*>>{
           {ErrorCode::passwordFailure, "error 4/26"},
           {ErrorCode::configurationInProgress, "error 0/2"},
           {ErrorCode::optionalFunctionalityNotSupported, "error 5/45"},
           {ErrorCode::invalidConfigurationData, "error 2/46"},
           {ErrorCode::abortOther, "abort 0"},
           {ErrorCode::rejectOther, "error 5/29"},
           {ErrorCode::success, "error 5/29"},
       }) {
    refusal = code;
    EXPECT_EQ(Reinitialize(State::coldstart), answer);
  }
  host.callbacks.CallbackReinitializeDevice = nullptr;
  EXPECT_EQ(Reinitialize(State::coldstart), "error 5/29");
}

TEST_F(DeviceManagementTest, PendingPortChangesAreActivatedOnlyWhenTheHostAgrees) {
  const BACnetObjectIdentifier port(ObjectType::networkPort, FakeHost::kIpPort);
  // Both are needed before the network number can be written, and that write is what leaves a
  // change pending.
  host.AcceptWrites();
  device.MakeNetworkNumbersWritable();
  ASSERT_EQ(host.Write(port, PropertyId::networkNumber, "21 09"), "ok");

  refusal = ErrorCode::passwordFailure;
  Reinitialize(State::activateChanges);
  // 11 is true and 10 is false: a refused activation leaves the change pending.
  EXPECT_EQ(host.Read(port, PropertyId::changesPending), "11");
  refusal.reset();
  EXPECT_EQ(Reinitialize(State::activateChanges), "ok");
  EXPECT_EQ(host.Read(port, PropertyId::changesPending), "10");
}

TEST_F(DeviceManagementTest, ALifeSafetyOperationIsTheHostsToJudgeIfItHasTheCallback) {
  constexpr auto kOperation = ConfirmedService::lifeSafetyOperation;
  const std::string source = "09 01 1A 00 41 ";
  // Without a callback only defined operations pass. 00 is no operation and 40 is 64, where the
  // proprietary range begins. An object named in the request must exist and be of a life safety
  // type.
  ExpectAnswers(kOperation, {
                                {source + "29 01", "ok"},
                                {source + "29 01 3C 05 40 00 01", "error 1/31"},
                                {source + "29 01 3C 00 00 00 01", "error 1/45"},
                                {source + "29 00", "error 1/37"},
                                {source + "29 40", "error 1/37"},
                            });
  host.callbacks.CallbackLifeSafetyOperation = [this](uint32_t, const auto&, ErrorCode& error) {
    if (refusal) error = *refusal;
    return !refusal;
  };
  // With the callback, 64 is accepted even for an analog input. 63 and 256 are still out of range,
  // although this host would agree to anything.
  ExpectAnswers(kOperation, {
                                {source + "29 40 3C 00 00 00 01", "ok"},
                                {source + "29 3F", "error 1/37"},
                                {source + "2A 01 00", "error 1/37"},
                            });
  refusal = ErrorCode::serviceRequestDenied;
  EXPECT_EQ(host.Request(kOperation, source + "29 01"), "error 5/29");
  // A refusal that claims success is passed on as 1/0 here, unlike in reinitialization.
  refusal = ErrorCode::success;
  EXPECT_EQ(host.Request(kOperation, source + "29 01"), "error 1/0");
}

// File 1 is a configuration file, and Backup_Failure_Timeout is 10 s.
class BackupTest : public DeviceManagementTest {
 protected:
  static constexpr BACnetObjectIdentifier kFile{ObjectType::file, 1};

  BackupTest() {
    device.GetBackupAndRestoreTimes().backupFailureTimeout = 10;
    device.AddFileObject(1, /*writable=*/true, /*configurationFile=*/true, FileAccessMethod::streamAccess);
    // Reads hostSucceeds when it is called, so each step can choose its own outcome. Taking any
    // arguments lets it serve all four callbacks.
    const auto step = [this](auto...) { return hostSucceeds; };
    host.callbacks.CallbackPrepareBackup = host.callbacks.CallbackCompleteBackup = step;
    host.callbacks.CallbackPrepareRestore = step;
    host.callbacks.CallbackCompleteRestore = step;
  }

  // The requester gets "ok" even when the host's step fails; the failure shows only in the backup
  // state and the system status.
  void ExpectStep(State step, bool succeeds, BackupState state, DeviceStatus status) {
    SCOPED_TRACE(static_cast<int>(step));
    hostSucceeds = succeeds;
    EXPECT_EQ(Reinitialize(step), "ok");
    EXPECT_EQ(device.GetBackupAndRestoreState(), state);
    EXPECT_EQ(device.GetSystemStatus(), status);
  }

  bool hostSucceeds = true;
};

TEST_F(BackupTest, ABackupShutsOutOtherProceduresAndGivesTheStatusBack) {
  // A status other than operational, so that giving it back can be told from a reset.
  device.SetSystemStatus(DeviceStatus::downloadRequired);
  // Ending a backup that was never started is accepted and changes nothing.
  ExpectStep(State::endBackup, true, BackupState::idle, DeviceStatus::downloadRequired);
  ExpectStep(State::startBackup, true, BackupState::performingABackup, DeviceStatus::backupInProgress);
  for (const State state : {State::startBackup, State::startRestore, State::warmstart, State::activateChanges}) {
    EXPECT_EQ(Reinitialize(state), "error 0/2");
  }
  // Aborting a restore is accepted too, but it does not end a backup.
  ExpectStep(State::abortRestore, true, BackupState::performingABackup, DeviceStatus::backupInProgress);
  ExpectStep(State::endBackup, true, BackupState::idle, DeviceStatus::downloadRequired);
  ExpectStep(State::startBackup, false, BackupState::backupFailure, DeviceStatus::downloadRequired);
  // The end request also clears a failed start.
  ExpectStep(State::endBackup, true, BackupState::idle, DeviceStatus::downloadRequired);
}

TEST_F(BackupTest, OnlyACompletedRestoreCounts) {
  const uint32_t revision = device.GetDatabaseRevision();
  ExpectStep(State::startRestore, false, BackupState::restoreFailure, DeviceStatus::operational);
  ExpectStep(State::endRestore, true, BackupState::idle, DeviceStatus::operational);
  ExpectStep(State::startRestore, true, BackupState::performingARestore, DeviceStatus::downloadInProgress);
  // A restore that fails at its end leaves the device in need of a download, while the abort below
  // returns it to operational.
  ExpectStep(State::endRestore, false, BackupState::idle, DeviceStatus::downloadRequired);
  ExpectStep(State::startRestore, true, BackupState::performingARestore, DeviceStatus::downloadInProgress);
  ExpectStep(State::abortRestore, true, BackupState::idle, DeviceStatus::operational);
  EXPECT_EQ(device.GetLastRestoreTime(), 0);

  Reinitialize(State::startRestore);
  // Stands for a restored configuration that brings its own revision. The result is still one more
  // than before the restore, not 1001.
  device.RestoreDatabaseRevision(1000);
  ExpectStep(State::endRestore, true, BackupState::idle, DeviceStatus::operational);
  EXPECT_EQ(device.GetDatabaseRevision(), revision + 1);
  EXPECT_EQ(device.GetLastRestoreTime(), static_cast<int64_t>(host.now));
}

TEST_F(BackupTest, OnlyTheConfigurationFilesKeepAProcedureAlive) {
  Reinitialize(State::startBackup);
  // Reading the file at 8 seconds restarts the 10 seconds; reading the input at 16 does not. At 19
  // seconds the file is 11 seconds back and the backup ends.
  host.Advance(8);
  host.Read(kFile, PropertyId::objectType);
  host.Advance(8);
  host.Read(kInput, PropertyId::objectType);
  EXPECT_EQ(device.GetBackupAndRestoreState(), BackupState::performingABackup);
  host.Advance(3);
  EXPECT_EQ(device.GetBackupAndRestoreState(), BackupState::idle);
}

}  // namespace
}  // namespace QVRBACnetStack
