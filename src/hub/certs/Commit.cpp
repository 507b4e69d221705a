#include "hub/certs/Commit.h"

#include <algorithm>
#include <set>
#include <span>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/certs/AtomicFile.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "platform/FileReading.h"

namespace CertStore {
namespace {

constexpr char kRetryNote[] =
    " (finishing an interrupted certificate change; the hub tries again before it next sets up TLS, and at its next "
    "start)";

// What two spellings of one path have in common.
std::string PathKey(std::string_view path) { return ToLower(AbsolutePath(CertLayout::GenericPath(std::string(path)))); }

// The paths are absolute because the start that reads them may have another working folder.
std::string JournalText(std::span<const std::string> targets) {
  std::string text;
  for (const std::string& target : targets) text += AbsolutePath(target) + '\n';
  return text;
}

std::set<std::string> JournalKeys(std::string_view text) {
  std::set<std::string> keys;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) keys.insert(PathKey(line));
  }
  return keys;
}

void RemoveTempFiles(std::span<const std::string> targets, FileOperations& disk) {
  for (const std::string& target : targets) disk.Remove(TempPath(target));
}

// Writes the temp files. `targets` names those written, also after a failure.
bool WriteTempFiles(const Stage& stage, std::vector<std::string>& targets, std::string& message, FileOperations& disk) {
  for (const auto& [file, staged] : stage.StagedFiles()) {
    const std::string path = stage.InstalledPath(file);
    if (path.empty()) return Fail(message, Format("File %u has no place in the certificate folder", file));
    if (!WriteTempFile(path, staged.content, FileAccess::usual, message, disk)) return false;
    targets.push_back(path);
  }
  return true;
}

bool SwapInPendingKey(const FileMap& map, std::string& message, FileOperations& disk) {
  const std::error_code error = disk.Move(map.pendingKeyPath, map.keyPath);
  return !error || Fail(message, "could not replace " + Quoted(map.keyPath) + " with the pending key " +
                                     Quoted(map.pendingKeyPath));
}

// A journal whose rename was not confirmed on the disk may be in place all the same. It goes before its temp files, as
// a stop in between would leave it vouching for some of them only; one that cannot be removed keeps the change decided.
bool WithdrawJournal(const FileMap& map, FileOperations& disk) {
  return !PathExists(map.journalPath) || disk.Remove(map.journalPath) || !PathExists(map.journalPath);
}

// From the journal on the change is decided: the temp files still to be renamed stay for the next start.
CommitResult Decided(Stage& stage) {
  stage.DiscardStage();
  return CommitResult::completesAtNextStart;
}

void KeepNote(std::string& note, std::vector<std::string>& notes) {
  if (!note.empty()) notes.push_back(std::move(note));
  note.clear();
}

std::string RecoveryText(const std::string& finished, const std::string& removed) {
  std::string text;
  if (!finished.empty()) text = "an earlier certificate change stopped part-way; finished it:" + finished;
  if (removed.empty()) return text;
  if (!text.empty()) text += "; ";
  return text + "removed the unfinished temp file(s) of a change that never started replacing files:" + removed;
}

bool InstalledCertificateNeedsPendingKey(const FileMap& map) {
  const auto path = map.files.find(map.operationalFile);
  if (path == map.files.end()) return false;
  CertificateList certificates;
  std::string ignored;
  if (!ParsePemCertificates(ReadWholeFile(path->second), certificates, ignored) || certificates.empty()) return false;
  X509* certificate = certificates.front().get();
  return !CertificateMatchesKey(certificate, LoadPrivateKey(map.keyPath)) &&
         CertificateMatchesKey(certificate, LoadPrivateKey(map.pendingKeyPath));
}

}  // namespace

bool SettleEarlierChange(const FileMap& map, std::string& message, std::vector<std::string>& notes,
                         FileOperations& disk) {
  constexpr char kUnsettled[] = "could not finish an earlier certificate change first: ";
  std::string note;
  // A journal left behind would vouch for the temp files that this change is about to write.
  if (PathExists(map.journalPath) && !RecoverCommit(map, note, disk)) return Fail(message, kUnsettled + note);
  KeepNote(note, notes);
  // A pending key that the installed certificate still waits for would be lost to the next GENERATE_CSR_FILE.
  if (!FinishPendingKey(map, note, disk)) return Fail(message, kUnsettled + note);
  KeepNote(note, notes);
  return true;
}

bool SettleEarlierChange(const FileMap& map, std::string& message, FileOperations& disk) {
  std::vector<std::string> notes;
  const bool settled = SettleEarlierChange(map, message, notes, disk);
  for (const std::string& note : notes) Log(LogLevel::warning, "certificates: %s", note.c_str());
  return settled;
}

bool LockFolderForCommit(const FileMap& map, FileLock& lock, std::string& message) {
  if (map.commitLockPath.empty()) return true;
  if (lock.LockFolder(map.commitLockPath, map.commitLockWait) != FileLock::Result::heldElsewhere) return true;
  return Fail(message, "another program is saving certificates in " + Quoted(map.commitLockPath) +
                           " right now; try again in a moment");
}

bool CommitCouldStart(const Stage& stage, std::string& message) {
  std::vector<std::string> paths{stage.Map().journalPath};
  for (const auto& [file, staged] : stage.StagedFiles()) paths.push_back(stage.InstalledPath(file));
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
    if (const std::error_code error = CheckMayWriteIn(folder)) {
      return Fail(message, "the hub may not write in " + Quoted(folder) + " (" + error.message() + ")");
    }
  }
  return true;
}

CommitResult CommitStage(Stage& stage, std::string& message, FileOperations& disk) {
  const FileMap& map = stage.Map();
  FileLock lock;
  if (!LockFolderForCommit(map, lock, message) || !SettleEarlierChange(map, message, disk)) {
    return CommitResult::nothingSaved;
  }
  std::vector<std::string> targets;
  bool prepared = WriteTempFiles(stage, targets, message, disk);
  if (prepared && !map.journalPath.empty() &&
      !WriteFileAtomic(map.journalPath, JournalText(targets), FileAccess::usual, message, disk)) {
    if (!WithdrawJournal(map, disk)) return Decided(stage);
    prepared = false;
  }
  if (!prepared) {
    RemoveTempFiles(targets, disk);
    return CommitResult::nothingSaved;
  }

  for (const std::string& target : targets) {
    if (!ReplaceFile(target, message, disk)) return Decided(stage);
  }
  // A journal that cannot be removed names no temp file any more; the next commit or start removes it.
  if (!map.journalPath.empty()) disk.Remove(map.journalPath);
  if (stage.PendingKeySwap() && !SwapInPendingKey(map, message, disk)) {
    message += " - the new certificate is saved but its key is not in place yet";
    return Decided(stage);
  }
  stage.DiscardStage();
  return CommitResult::saved;
}

bool HasInterruptedChange(const FileMap& map) {
  const auto tempExists = [](const std::string& path) { return !path.empty() && PathExists(TempPath(path)); };
  if (PathExists(map.journalPath) || PathExists(map.pendingKeyPath)) return true;
  if (tempExists(map.journalPath) || tempExists(map.pendingKeyPath) || tempExists(map.keyPath)) return true;
  return std::ranges::any_of(map.files, [&](const auto& entry) { return tempExists(entry.second); });
}

bool RecoverCommit(const FileMap& map, std::string& message, FileOperations& disk) {
  message.clear();
  std::string journal;
  const bool haveJournal = PathExists(map.journalPath);
  if (haveJournal && !ReadWholeFile(map.journalPath, journal)) {
    return Fail(message, "could not read " + Quoted(map.journalPath) + kRetryNote);
  }

  const std::set<std::string> listed = JournalKeys(journal);
  std::string finished;
  std::string removed;
  bool complete = true;
  for (const auto& [file, path] : map.files) {
    const std::string temp = TempPath(path);
    if (path.empty() || !PathExists(temp)) continue;
    if (!listed.contains(PathKey(path))) {
      if (disk.Remove(temp)) removed += ' ' + Quoted(temp);
    } else if (ReplaceFile(path, message, disk)) {
      finished += ' ' + Quoted(path);
    } else {
      complete = false;
    }
  }
  if (!complete) return Fail(message, message + kRetryNote);

  // Until the journal is gone, the next commit cannot safely write temp files.
  if (haveJournal && !disk.Remove(map.journalPath)) {
    return Fail(message, "could not remove " + Quoted(map.journalPath) + kRetryNote);
  }
  // A journal that was being written when the change stopped, or a key: no journal ever names a key, so its temp file
  // is always a write that stopped before it was renamed.
  for (const std::string* path : {&map.journalPath, &map.pendingKeyPath, &map.keyPath}) {
    if (const std::string temp = TempPath(*path); !path->empty() && PathExists(temp) && disk.Remove(temp)) {
      removed += ' ' + Quoted(temp);
    }
  }
  message = RecoveryText(finished, removed);
  return true;
}

bool FinishPendingKey(const FileMap& map, std::string& message, FileOperations& disk) {
  message.clear();
  if (!PathExists(map.pendingKeyPath) || !InstalledCertificateNeedsPendingKey(map)) return true;
  if (!SwapInPendingKey(map, message, disk)) return false;
  message =
      "the operational certificate is for the pending key from GENERATE_CSR_FILE (an earlier activation didn't "
      "finish): " +
      Quoted(map.pendingKeyPath) + " now replaces " + Quoted(map.keyPath);
  return true;
}

}  // namespace CertStore
