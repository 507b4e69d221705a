#pragma once

#include <string>
#include <vector>

#include "hub/certs/Stage.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

// Saves a change of several files so that, wherever the hub is stopped and whichever operation fails, the folder ends
// up with the whole old set or the whole new one:
//
//   1. write every new file as a temp file     a failure or stop here: the temp files go, the old set stays
//   2. write the journal, a target on each line
//   3. rename the temp files into place        from the journal on the change is decided: after a failure or stop
//                                              the journal and its temp files stay, and the next start (or commit,
//                                              or TLS set-up) finishes what it lists
//   4. remove the journal
//   5. move the pending key into place         a failure or stop before: the next start sees that the certificate
//                                              needs it
//
// A commit first finishes the change of an earlier journal, and is refused when it cannot: that journal would
// otherwise vouch for this commit's temp files while they are still being written.
namespace CertStore {

enum class CommitResult {
  saved,
  nothingSaved,          // the old set is whole and no temp file of this commit is left; the stage is kept
  completesAtNextStart,  // the journal is on the disk, so the change is decided; the stage is dropped
};

// Saves and empties a stage that has passed validation.
CommitResult CommitStage(Stage& stage, std::string& message, FileOperations& disk = FileOperations::Disk());

// Finishes what an earlier change left undone (its journal, then its pending key), as every commit does before it
// writes anything. After a failure, with the message, nothing may be written.
bool SettleEarlierChange(const FileMap& map, std::string& message, FileOperations& disk = FileOperations::Disk());
// The same, with what was put right given in `notes` rather than logged, for a thread that must not log.
bool SettleEarlierChange(const FileMap& map, std::string& message, std::vector<std::string>& notes,
                         FileOperations& disk = FileOperations::Disk());

// Whether the hub may write every file of a validated stage, and the journal, into their folders: a look before a
// commit that writes nothing, so that a preview does not promise what cannot be saved.
bool CommitCouldStart(const Stage& stage, std::string& message);

// Keeps the commits of other processes out of the folder while `lock` lives; `CommitStage` takes it itself. A folder
// in which no lock file can be made is one that no other process writes into either, so that is no refusal.
bool LockFolderForCommit(const FileMap& map, FileLock& lock, std::string& message);

// Whether a change stopped part-way may have left something for `RecoverCommit` or `FinishPendingKey` to do.
bool HasInterruptedChange(const FileMap& map);

// The two repairs, in this order, at start-up and before TLS reads the folder. True with a message means that
// something was put right. After a failure the journal stays, for a later attempt.
bool RecoverCommit(const FileMap& map, std::string& message, FileOperations& disk = FileOperations::Disk());
bool FinishPendingKey(const FileMap& map, std::string& message, FileOperations& disk = FileOperations::Disk());

}  // namespace CertStore
