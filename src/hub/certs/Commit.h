#pragma once

#include <string>

#include "hub/certs/Stage.h"
#include "platform/Files.h"

// Saves a change of several files so that, wherever the hub is stopped, its next start finds the whole old set or the
// whole new one:
//
//   1. write every new file as a temp file     stopped here: no journal, so the next start removes them
//   2. write the journal, a target on each line
//   3. rename the temp files into place        stopped here: the next start finishes what the journal lists
//   4. remove the journal
//   5. move the pending key into place         stopped before: the next start sees that the certificate needs it
namespace CertStore {

enum class CommitResult { saved, nothingSaved, partlySaved };

// Saves and empties a stage that has passed validation. A failure leaves the stage as it was.
CommitResult CommitStage(Stage& stage, std::string& message, FileOperations& disk = FileOperations::Disk());

// The two start-up repairs, in this order. True with a message means that something was put right.
bool RecoverCommit(const FileMap& map, std::string& message, FileOperations& disk = FileOperations::Disk());
bool FinishPendingKey(const FileMap& map, std::string& message, FileOperations& disk = FileOperations::Disk());

}  // namespace CertStore
