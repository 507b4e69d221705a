// Changing the hub's certificates over BACnet (ASHRAE 135 clause 19.8.3). A client writes the Files, which only stages
// the change, and then activates or discards it.

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "common/Digest.h"
#include "common/Log.h"
#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/app/device/HubDevice.h"
#include "hub/certs/Commit.h"
#include "hub/certs/PendingKeyRequest.h"
#include "hub/certs/Validation.h"
#include "log/PeerDrivenLogLines.h"
#include "platform/ProcessorTime.h"
#include "stack/api/BACnetStackApi.h"
#include "stack/encoding/ErrorCodes.h"
#include "stack/encoding/PropertyId.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/enums/NetworkEnums.h"

namespace {

using QVRBACnetStack::EnableDisable;
using QVRBACnetStack::ErrorCode;
using QVRBACnetStack::NetworkPortCommand;
using QVRBACnetStack::ObjectType;
using QVRBACnetStack::PropertyId;
using QVRBACnetStack::ReinitializedStateOfDevice;

// The one stage that file writes, activation and discarding all work on. The stack's callbacks
// carry no pointer to the hub, so it is reached through HostedHub().
CertStore::Stage& Stage() { return HostedHub().certificates.Stage(); }

// Whose request is being answered: a password failure says who is guessing, in its line and in the count of those
// held back.
std::string Sender() {
  std::string sender = HostedHub().stackGlue.SenderOfHandledFrame();
  return sender.empty() ? "an unknown sender" : sender;
}

// The short form of the sender, by which repeated log lines are limited. GenerateRequest also
// keeps it, to name the requester once the key is made.
QVRLog::LogSender Guesser() { return QVRLog::LogSender(HostedHub().stackGlue.BriefSenderOfHandledFrame()); }

bool IsOwnDevice(uint32_t device) { return device == HostedHub().settings.deviceInstance; }

// Relies on the certificate files having consecutive instance numbers from kOperationalFile to
// kIssuer2File, with the request file among them.
bool IsOwnFile(uint32_t device, uint32_t file) {
  return IsOwnDevice(device) && file >= CertStore::kOperationalFile && file <= CertStore::kIssuer2File;
}

// The signing request can be read but not written, because the hub makes it itself.
bool IsWritableFile(uint32_t device, uint32_t file) { return IsOwnFile(device, file) && file != CertStore::kCsrFile; }

// Always returns false, so a callback can set the error and refuse in one statement, or write
// "attempt || Refuse(...)".
bool Refuse(uint32_t* errorCode, ErrorCode code) {
  *errorCode = static_cast<uint32_t>(code);
  return false;
}

bool Refuse(uint32_t* errorCode, CertStore::StageError error) {
  // A StageError's value is itself the BACnet error code. With none there is nothing to report,
  // and the code the caller passed in stays as it was.
  if (error != CertStore::StageError::none) *errorCode = static_cast<uint32_t>(error);
  return false;
}

// With no password configured every request passes. Otherwise a request without a password, which
// arrives as null, is compared as an empty text and fails.
bool CheckDccPassword(const char* password, size_t length) {
  const std::string& expected = HostedHub().settings.dccPassword;
  return expected.empty() || DigestEquals(password ? std::string_view(password, length) : "", expected);
}

bool HubCallbackReadFile(uint32_t device, uint32_t file, int32_t start, uint32_t requestedCount, uint8_t* data,
                         uint32_t* length, uint32_t capacity, bool* endOfFile, uint32_t*) {
  std::string content;
  if (!IsOwnFile(device, file)) return false;
  // The request there is about to be replaced, and its key already may be: the client waits for Command to read IDLE.
  if (file == CertStore::kCsrFile && HostedHub().certificates.MakingKeyRequest()) return false;
  // A file that does not exist yet reads as an empty one, as its File_Size says.
  int32_t size = 0;
  uint64_t modified = 0;
  if (!Stage().ReadFileContent(file, content)) {
    // If the content can't be read although FileStats finds the file, this is a real read failure
    // and the request is refused. Only when both fail is the file treated as empty.
    if (Stage().FileStats(file, size, modified)) return false;
    content.clear();
  }
  // A start equal to the size is allowed and gives zero octets with endOfFile set, which is how an
  // empty file reads from 0. Beyond the size, content.copy below would throw.
  if (start < 0 || static_cast<size_t>(start) > content.size()) {
    Log(LogLevel::warning, "AtomicReadFile File %u at %d: REJECTED (the file holds %zu octets)", file, start,
        content.size());
    return false;
  }
  // Copies the smallest of what was asked for, what the buffer holds and what is left. For a file
  // of 1000 octets, start 900, a request for 500 and a capacity of 480 give 100 octets, and 900 +
  // 100 equals the size, so endOfFile is true.
  const size_t count = content.copy(reinterpret_cast<char*>(data), std::min(requestedCount, capacity), start);
  *length = static_cast<uint32_t>(count);
  *endOfFile = start + count == content.size();
  return true;
}

// Stages the octets and changes nothing the hub is using. StageWrite reports in actualStart where
// they went, and the success line logs that position instead of the requested one.
bool HubCallbackWriteFile(uint32_t device, uint32_t file, int32_t start, const uint8_t* data, uint32_t length,
                          int32_t* actualStart, uint32_t* errorCode) {
  if (!IsWritableFile(device, file)) return false;
  CertStore::StageError error{};
  if (!Stage().StageWrite(file, start, {reinterpret_cast<const char*>(data), length}, *actualStart, error)) {
    // Each error is a kind of its own: a full file is not counted as a write at a wrong place.
    static constexpr char kLine[] = "AtomicWriteFile File %u at %d (%u octets): REJECTED (error code %u)";
    LogFromPeerAs({kLine, static_cast<uint64_t>(error), kLine}, nullptr, LogLevel::warning, kLine, file, start, length,
                  static_cast<unsigned>(error));
    return Refuse(errorCode, error);
  }
  // A new write begins a new change, so an earlier timeout no longer counts. Without this,
  // ActivateStage would go on refusing because of the old, dropped change. A rejected write leaves
  // the flag alone.
  Stage().ClearExpiredFlag();
  Log(LogLevel::info,
      "AtomicWriteFile File %u: %u octets staged at %d - applied on ReinitializeDevice ACTIVATE_CHANGES", file, length,
      *actualStart);
  return true;
}

bool HubCallbackSetPropertyUInt(uint32_t device, uint16_t type, uint32_t instance, uint32_t property, uint32_t value,
                                bool, uint32_t, uint8_t, uint32_t* errorCode) {
  // File_Size of a writable file is the only property taken here; for anything else the callback
  // returns false and leaves errorCode untouched.
  if (ObjectType{type} != ObjectType::file || PropertyId{property} != PropertyId::fileSize ||
      !IsWritableFile(device, instance)) {
    return false;
  }
  CertStore::StageError error{};
  if (!Stage().StageFileSize(instance, value, error)) {
    static constexpr char kLine[] = "WriteProperty File %u File_Size = %u: REJECTED (error code %u)";
    LogFromPeerAs({kLine, static_cast<uint64_t>(error), kLine}, nullptr, LogLevel::warning, kLine, instance, value,
                  static_cast<unsigned>(error));
    return Refuse(errorCode, error);
  }
  // As with a file write, a staged size is new activity and ends the expired state.
  Stage().ClearExpiredFlag();
  Log(LogLevel::info, "WriteProperty File %u File_Size = %u: staged - applied on ReinitializeDevice ACTIVATE_CHANGES",
      instance, value);
  return true;
}

// Validates and saves the staged change: tens of milliseconds of OpenSSL for a large one, and the disk's flushes.
bool CheckAndCommitStage() {
  std::string message;
  // The whole staged set is validated before any of it is saved, so a rejected change leaves both
  // the stage and the files in use as they were.
  if (!CertStore::ValidateStage(Stage(), message)) {
    Log(LogLevel::warning, "ReinitializeDevice: staged certificates REJECTED, nothing changed: %s",
        LogSafeText(message).c_str());
    return false;
  }
  // From here on the hub's certificates change, or a change failed to save: each time is written in full.
  const QVRLog::UnlimitedLogLines changeOfCertificates;
  // Only saved goes on to the new certificates. The other two outcomes answer the client with a
  // failure, but differ in what is left: nothingSaved keeps the stage for another try, while
  // completesAtNextStart has already recorded the change.
  switch (CertStore::CommitStage(Stage(), message)) {
    case CertStore::CommitResult::saved:
      break;
    case CertStore::CommitResult::nothingSaved:
      Log(LogLevel::error,
          "ReinitializeDevice: could not save the new certificates: %s - they stay staged; ReinitializeDevice "
          "ACTIVATE_CHANGES again retries",
          message.c_str());
      return false;
    case CertStore::CommitResult::completesAtNextStart:
      // The stage is gone: DISCARD_CHANGES or the stage timeout must not claim to drop a change that will complete.
      Log(LogLevel::error,
          "ReinitializeDevice: the new certificates are recorded but not all in place yet: %s - the change completes "
          "at the hub's next start, at the latest; until then the hub keeps using its old certificates",
          message.c_str());
      // The change is already decided, so the hub follows it up itself; the client still gets a
      // failure because the new certificates are not yet in use.
      HostedHub().certificates.RetryUnfinishedChange();
      return false;
  }
  // Reached only after a complete save, so the hub never switches to a partly written set.
  HostedHub().certificates.UseCommittedFiles();
  Log(LogLevel::info, "ReinitializeDevice: new certificates saved; reloading BACnet/SC TLS");
  return true;
}

/// After a failure before anything was decided the change stays staged, for the client to correct or discard.
bool ActivateStage(const char* stateName) {
  // Done ahead of the checks, so the attempt counts as activity on the stage whichever way they
  // end.
  Stage().TouchStage();
  // Must be asked before HasStagedChanges: a dropped change leaves nothing staged, and the client
  // would be told of success although its certificates were never applied. The flag stays until
  // the next accepted write or a DISCARD_CHANGES.
  if (Stage().StageWasExpired()) {
    Log(LogLevel::warning,
        "ReinitializeDevice: REJECTED - the certificate change was dropped because nothing happened to it for too "
        "long; write the files again, or send DISCARD_CHANGES");
    return false;
  }
  // Having nothing to activate is a success. A WARMSTART with an empty stage is thus accepted, and
  // only this log line comes of it.
  if (!Stage().HasStagedChanges()) {
    constexpr const char* kNothingStaged = "ReinitializeDevice %s: no staged certificate changes";
    LogFromPeerAs({kNothingStaged, 0, kNothingStaged, stateName}, nullptr, LogLevel::info, kNothingStaged, stateName);
    return true;
  }

  // The check and the commit read the pending key, which is being replaced.
  if (HostedHub().certificates.MakingKeyRequest()) {
    Log(LogLevel::warning,
        "ReinitializeDevice: REJECTED - a new key pair and certificate signing request are still being made "
        "(GENERATE_CSR_FILE); the change stays staged: activate it once Network Port %u's Command reads IDLE",
        kScNetworkPort);
    return false;
  }
  // Limits how much processor time clients can make the hub spend on checking staged changes. A
  // refusal here costs nothing and leaves the stage as it is.
  WorkPacer& checks = HostedHub().certificateCommands.stageChecks;
  const auto start = std::chrono::steady_clock::now();
  if (!checks.MayStart(start)) {
    Log(LogLevel::warning,
        "ReinitializeDevice: REJECTED - the hub is still catching up after checking the last staged change; the "
        "change stays staged: try again in a moment");
    return false;
  }
  // The pacer is charged for this thread's processor time, not for time spent waiting on the disk:
  // a check that takes 300 ms, 40 ms of it computing, counts as 40 ms. Failed checks are charged
  // too, since they cost the same work.
  const std::chrono::microseconds used = ThreadProcessorTime();
  const bool activated = CheckAndCommitStage();
  checks.Ran(std::chrono::steady_clock::now(), ThreadProcessorTime() - used);
  return activated;
}

bool HubCallbackReinitializeDevice(uint32_t device, uint32_t state, const char* password, uint32_t passwordLength,
                                   uint32_t* errorCode) {
  if (!IsOwnDevice(device)) return Refuse(errorCode, ErrorCode::optionalFunctionalityNotSupported);
  // The password is checked before the state, so a sender without it gets a password failure even
  // for a state the hub doesn't support.
  if (!CheckDccPassword(password, passwordLength)) {
    LogFromPeer(Guesser(), LogLevel::warning, "ReinitializeDevice: REJECTED (password failure) from %s",
                Sender().c_str());
    return Refuse(errorCode, ErrorCode::passwordFailure);
  }
  // WARMSTART and ACTIVATE_CHANGES take the same path; the difference shows only in the log line
  // for an empty stage.
  const bool warmstart = ReinitializedStateOfDevice{state} == ReinitializedStateOfDevice::warmstart;
  if (!warmstart && ReinitializedStateOfDevice{state} != ReinitializedStateOfDevice::activateChanges) {
    Log(LogLevel::warning, "ReinitializeDevice: state %u not supported (only WARMSTART and ACTIVATE_CHANGES)", state);
    return Refuse(errorCode, ErrorCode::optionalFunctionalityNotSupported);
  }
  // Every failed activation gives the client the same error code; the actual reason is only in the
  // hub's log.
  return ActivateStage(warmstart ? "WARMSTART" : "ACTIVATE_CHANGES") ||
         Refuse(errorCode, ErrorCode::invalidConfigurationData);
}

void DiscardChanges(uint32_t port) {
  // Read before the stage is discarded, because the choice of log line depends on it. For a port
  // other than kScNetworkPort it is false, so the command is logged and the stage is not touched.
  const bool staged = port == kScNetworkPort && Stage().HasStagedChanges();
  // Cleared even when nothing is staged: after a timeout the stage is already empty, and this
  // command is one of the two ways for a client to end the expired state.
  if (port == kScNetworkPort) Stage().ClearExpiredFlag();
  if (!staged) return Log(LogLevel::info, "Network Port %u Command DISCARD_CHANGES", port);
  Stage().DiscardStage();
  Log(LogLevel::info, "Network Port %u Command DISCARD_CHANGES: staged certificate writes discarded", port);
}

constexpr char kGenerateFailed[] = "Network Port %u Command GENERATE_CSR_FILE: FAILED: %s";

// The key and the request are made away from the main loop; Command reads GENERATE_CSR_FILE until they are done.
bool GenerateRequest(uint32_t port) {
  // A false here means that the work did not start, and the client gets the error at once.
  // Failures during the work are reported later by FinishCertificateCommands.
  if (std::string message; !HostedHub().certificates.StartKeyRequest(message)) {
    Log(LogLevel::warning, kGenerateFailed, port, message.c_str());
    return false;
  }
  // Kept now because the frame is no longer being handled when the key is finished, and its sender
  // could not be looked up then.
  HostedHub().certificateCommands.keyRequester = Guesser();
  BACnetStack_SetNetworkPortCommandInProgress(HostedHub().settings.deviceInstance, port,
                                              static_cast<uint32_t>(NetworkPortCommand::generateCsrFile));
  return true;
}

bool HubCallbackNetworkPortCommand(uint32_t device, uint32_t port, uint32_t command, uint32_t* errorCode) {
  if (IsOwnDevice(device) && NetworkPortCommand{command} == NetworkPortCommand::discardChanges) {
    DiscardChanges(port);
    return true;
  }
  // GENERATE_CSR_FILE on another port is not handled here and falls through to the "not supported"
  // line, whereas DISCARD_CHANGES above is accepted on any port.
  if (IsOwnDevice(device) && NetworkPortCommand{command} == NetworkPortCommand::generateCsrFile &&
      port == kScNetworkPort) {
    return GenerateRequest(port) || Refuse(errorCode, ErrorCode::invalidConfigurationData);
  }
  if (IsOwnDevice(device)) {
    Log(LogLevel::warning,
        "Network Port %u Command %u: not supported (only DISCARD_CHANGES, and GENERATE_CSR_FILE on Network Port %u)",
        port, command, kScNetworkPort);
  }
  // A request for another device gets this same error, but without a log line.
  return Refuse(errorCode, ErrorCode::optionalFunctionalityNotSupported);
}

const char* Describe(EnableDisable state) {
  switch (state) {
    case EnableDisable::enable:
      return "enable (resume communication)";
    case EnableDisable::disable:
      return "disable (1) - DEPRECATED, the stack will reject this";
    case EnableDisable::disableInitiation:
      return "disable-initiation (keep responding)";
  }
  // Reached for a number outside the enum: the state is cast from the octet in the request, so it
  // can hold a value that no case names.
  return "unknown";
}

// Checks the device and the password and logs the request. It changes no state of the hub, and
// returns true for every state value, even one it describes as deprecated or unknown.
bool HubCallbackDeviceCommunicationControl(uint32_t device, uint8_t state, const char* password, uint8_t passwordLength,
                                           bool useDuration, uint16_t minutes, uint32_t* errorCode) {
  if (!IsOwnDevice(device)) return Refuse(errorCode, ErrorCode::optionalFunctionalityNotSupported);
  if (!CheckDccPassword(password, passwordLength)) {
    LogFromPeer(Guesser(), LogLevel::warning, "DeviceCommunicationControl: REJECTED (password failure) from %s",
                Sender().c_str());
    return Refuse(errorCode, ErrorCode::passwordFailure);
  }
  // A log line, not a plain one, so that a device that sends it again and again is limited like any other; each
  // state is a kind of line of its own.
  const char* const described = Describe(EnableDisable{state});
  if (useDuration) {
    constexpr const char* kFor = "DeviceCommunicationControl: %s for %u minute(s)";
    LogFromPeerAs({kFor, 0, kFor, described}, nullptr, LogLevel::info, kFor, described, minutes);
  } else {
    constexpr const char* kIndefinitely = "DeviceCommunicationControl: %s (indefinitely)";
    LogFromPeerAs({kIndefinitely, 0, kIndefinitely, described}, nullptr, LogLevel::info, kIndefinitely, described);
  }
  return true;
}

}  // namespace

// Meant to be called again and again: it returns at once until the key request has ended, and
// taking the result means that each one is handled once.
void FinishCertificateCommands(HubContext& hub) {
  std::optional<CertStore::KeyRequestResult> result = hub.certificates.TakeKeyRequestResult();
  if (!result) return;
  // Set for a failed request as well as for a successful one, since a client waits for Command to
  // read IDLE before it goes on.
  BACnetStack_SetNetworkPortCommandInProgress(hub.settings.deviceInstance, kScNetworkPort,
                                              static_cast<uint32_t>(NetworkPortCommand::idle));
  // Empties keyRequester while reading it, so a later result can't be logged under this sender. If
  // none was stored, a default LogSender stands in.
  const QVRLog::LogSender sender =
      std::exchange(hub.certificateCommands.keyRequester, std::nullopt).value_or(QVRLog::LogSender{});
  if (!result->made)
    return LogFromPeer(sender, LogLevel::warning, kGenerateFailed, kScNetworkPort, result->message.c_str());
  LogFromPeer(sender, LogLevel::info,
              "Network Port %u Command GENERATE_CSR_FILE: new key pair and certificate signing request (File %u) - the "
              "hub keeps its current key until a certificate for the new one is activated",
              kScNetworkPort, CertStore::kCsrFile);
}

// HostedHub() must already give the hub when the stack makes the first of these calls, because the
// callbacks have no other way to reach it.
void RegisterCertificateProcedures() {
  BACnetStack_RegisterCallbackDeviceCommunicationControl(HubCallbackDeviceCommunicationControl);
  BACnetStack_RegisterCallbackReadFile(HubCallbackReadFile);
  BACnetStack_RegisterCallbackWriteFile(HubCallbackWriteFile);
  BACnetStack_RegisterCallbackSetPropertyUInt(HubCallbackSetPropertyUInt);
  BACnetStack_RegisterCallbackReinitializeDevice(HubCallbackReinitializeDevice);
  BACnetStack_RegisterCallbackNetworkPortCommand(HubCallbackNetworkPortCommand);
}
