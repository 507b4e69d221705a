/*
 * Puts new certificate files through one sequence: refuse if the stage is already in use, stage
 * the content, validate it together, then commit it or, for a dry run, only ask whether a commit
 * could start. The stage is shared with changes made over BACnet, so the check for waiting changes
 * comes before anything is staged, and a refusal there leaves the stage untouched. The helpers
 * pass back a status and fill `message` with the text that belongs to it.
 */
#include "hub/certs/Install.h"

#include "common/Text.h"
#include "hub/certs/Commit.h"
#include "hub/certs/Validation.h"

namespace CertStore {
namespace {

constexpr char kChangeWaiting[] =
    "a certificate change made over BACnet is waiting for ReinitializeDevice ACTIVATE_CHANGES; activate it first (the "
    "hub drops it after an hour without activity, or at a restart)";

constexpr char kCompletesAtNextStart[] =
    "The change is recorded and completes at the hub's next start, at the latest; until then the hub keeps using its "
    "old certificates";

InstallStatus Report(InstallStatus status, std::string& message, std::string text) {
  message = std::move(text);
  return status;
}

// Stops at the first File that is refused and leaves the earlier ones staged, so the caller has to
// discard them. `issuerPems` must not be empty, because its first entry fills the spare slots.
bool StageSet(Stage& stage, const std::string& certificatePem, const std::vector<std::string>& issuerPems,
              std::string& message) {
  const auto stageFile = [&](uint32_t file, const std::string& pem) {
    StageError error = StageError::none;
    if (stage.StageWholeFile(file, pem, error)) return true;
    message = Format("could not stage File %u (BACnet error code %u)", file, static_cast<unsigned>(error));
    return false;
  };

  if (!stageFile(stage.Map().operationalFile, certificatePem)) return false;
  const std::vector<uint32_t>& issuerFiles = stage.Map().issuerFiles;
  // The loop runs over the issuer Files, not over the PEMs, so that no slot keeps an old issuer
  // beside the new certificate. With two Files and one PEM, slot 0 takes issuerPems[0] and slot 1,
  // past the end, takes the same PEM again.
  for (size_t slot = 0; slot < issuerFiles.size(); ++slot) {
    if (!stageFile(issuerFiles[slot], slot < issuerPems.size() ? issuerPems[slot] : issuerPems.front())) return false;
  }
  return true;
}

// Leaves the set staged for the caller to commit or discard, unless a change made over BACnet is waiting.
InstallStatus StageAndValidateSet(Stage& stage, const std::string& certificatePem,
                                  const std::vector<std::string>& issuerPems, std::string& message) {
  if (stage.HasStagedChanges()) return Report(InstallStatus::changeWaiting, message, kChangeWaiting);
  if (issuerPems.empty() || stage.Map().issuerFiles.empty()) {
    return Report(InstallStatus::unusable, message, "no issuer certificate");
  }
  // Validation runs only once the whole set is staged; either step has already put its reason in
  // `message`.
  if (!StageSet(stage, certificatePem, issuerPems, message) || !ValidateStage(stage, message)) {
    return InstallStatus::unusable;
  }
  // Here `installed` means only that the set is staged and valid; nothing is committed yet.
  return InstallStatus::installed;
}

// Leaves discarding the stage to the caller, whatever the result.
InstallStatus Commit(Stage& stage, std::string& message) {
  std::string problem;
  const CommitResult result = CommitStage(stage, problem);
  if (result == CommitResult::saved) return Report(InstallStatus::installed, message, "installed");
  if (result == CommitResult::completesAtNextStart) {
    return Report(InstallStatus::completesAtNextStart, message,
                  "not all in place yet: " + problem + ". " + kCompletesAtNextStart);
  }
  return Report(InstallStatus::nothingSaved, message, "could not save it: " + problem + " (nothing of it was saved)");
}

InstallStatus ValidateAndCommit(Stage& stage, std::string& message) {
  if (!ValidateStage(stage, message)) return InstallStatus::unusable;
  return Commit(stage, message);
}

}  // namespace

InstallStatus CheckFiles(Stage& stage, const std::string& certificatePem, const std::vector<std::string>& issuerPems,
                         std::string& message) {
  InstallStatus status = StageAndValidateSet(stage, certificatePem, issuerPems, message);
  // Returns before DiscardStage, which would throw away the change that is waiting for activation.
  if (status == InstallStatus::changeWaiting) return status;
  if (std::string problem; status == InstallStatus::installed && !CommitCouldStart(stage, problem)) {
    status = Report(InstallStatus::nothingSaved, message, "could not save it: " + problem);
  }
  stage.DiscardStage();
  // Only success gets a new text; a failure keeps the reason that was set where it arose.
  return status == InstallStatus::installed ? Report(status, message, "would be installed") : status;
}

InstallStatus InstallFiles(Stage& stage, const std::string& certificatePem, const std::vector<std::string>& issuerPems,
                           std::string& message) {
  InstallStatus status = StageAndValidateSet(stage, certificatePem, issuerPems, message);
  if (status == InstallStatus::changeWaiting) return status;
  // A set that failed validation skips the commit but still reaches the discard below.
  if (status == InstallStatus::installed) status = Commit(stage, message);
  stage.DiscardStage();
  return status;
}

InstallStatus InstallUpload(Stage& stage, uint32_t file, std::string_view content, std::string& message) {
  if (stage.HasStagedChanges()) return Report(InstallStatus::changeWaiting, message, kChangeWaiting);
  if (StageError error = StageError::none; !stage.StageWholeFile(file, content, error)) {
    return Report(InstallStatus::unusable, message,
                  Format("could not stage the file (BACnet error code %u)", static_cast<unsigned>(error)));
  }
  // Only one File was staged, so validation judges it beside the installed content of the others:
  // a certificate whose issuer is not yet installed has to come in through InstallFiles, as a set.
  const InstallStatus status = ValidateAndCommit(stage, message);
  stage.DiscardStage();
  return status;
}

}  // namespace CertStore
