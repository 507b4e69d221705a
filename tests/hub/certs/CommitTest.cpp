/*
 * Interrupts the commit of a staged certificate change at one disk operation after another, and
 * checks that the folder ends up with the whole old set or the whole new one. Three disks stand in
 * for the real one: they kill the process, fail, or leave an operation unconfirmed, at an
 * operation chosen by its number. A round builds a new Renewal, runs CommitStage on such a disk,
 * goes through a start (RecoverCommit, then FinishPendingKey) and compares the installed files.
 * The later tests write journals and temp files by hand, to pin down what recovery finishes,
 * removes or leaves alone.
 */
#include "hub/certs/Commit.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <limits>
#include <optional>

#include "CertFolder.h"
#include "common/Text.h"
#include "hub/certs/AtomicFile.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Validation.h"
#include "platform/FileReading.h"

namespace CertStore {
namespace {

using testing::EndsWith;
using testing::StartsWith;

// Derives from nothing, so a handler for std::exception on its way up would not swallow it.
struct Killed {};

// The real disk until the given operation, where the process is as good as killed. A write gets half-way.
class DyingDisk : public FileOperations {
 public:
  explicit DyingDisk(int operationsToLive) : left_(operationsToLive) {}

  std::error_code CreateFolders(const std::string& path) override {
    Tick();
    return FileOperations::CreateFolders(path);
  }
  bool WriteNewFile(const std::string& path, std::string_view content, FileAccess access) override {
    Tick();
    // A write takes two ticks, so a kill can come before it or in the middle. When the first tick
    // has brought left_ to 0, the second is sure to throw, and only half the content is written.
    const bool written =
        FileOperations::WriteNewFile(path, left_ ? content : content.substr(0, content.size() / 2), access);
    Tick();
    return written;
  }
  std::error_code Move(const std::string& from, const std::string& to) override {
    Tick();
    return FileOperations::Move(from, to);
  }
  bool Remove(const std::string& path) override {
    Tick();
    return FileOperations::Remove(path);
  }

 private:
  void Tick() {
    if (left_-- == 0) throw Killed{};
  }

  int left_;
};

// The real disk, but for the one operation given, which fails as an I/O error would. A write gets half-way.
class FailingDisk : public FileOperations {
 public:
  explicit FailingDisk(int failingOperation) : left_(failingOperation) {}

  std::error_code CreateFolders(const std::string& path) override {
    return Fails() ? std::make_error_code(std::errc::io_error) : FileOperations::CreateFolders(path);
  }
  bool WriteNewFile(const std::string& path, std::string_view content, FileAccess access) override {
    if (!Fails()) return FileOperations::WriteNewFile(path, content, access);
    FileOperations::WriteNewFile(path, content.substr(0, content.size() / 2), access);
    return false;
  }
  std::error_code Move(const std::string& from, const std::string& to) override {
    return Fails() ? std::make_error_code(std::errc::io_error) : FileOperations::Move(from, to);
  }
  bool Remove(const std::string& path) override { return !Fails() && FileOperations::Remove(path); }

  // Stays false when the commit needed fewer operations than the number given, which is how the
  // test's loop knows that it has tried them all.
  bool Failed() const { return left_ < 0; }

 private:
  // True just once, as the count goes on below zero: with 2 the third operation fails, and those
  // after it work again, clean-up included.
  bool Fails() { return left_-- == 0; }

  int left_;
};

// The real disk, but the given operation is made without being confirmed, as when its folder could not be flushed, and
// the process is killed at the given later one.
class UnconfirmedDisk : public FileOperations {
 public:
  // Both numbers count the same operations from 0, as a write is a single one here: (4, 6) carries
  // out the fifth but reports it as failed, and dies before the seventh.
  UnconfirmedDisk(int unconfirmedOperation, int operationsToLive)
      : unconfirmed_(unconfirmedOperation), left_(operationsToLive) {}

  std::error_code CreateFolders(const std::string& path) override {
    Tick();
    const std::error_code error = FileOperations::CreateFolders(path);
    return Confirmed() ? error : std::make_error_code(std::errc::io_error);
  }
  bool WriteNewFile(const std::string& path, std::string_view content, FileAccess access) override {
    Tick();
    const bool written = FileOperations::WriteNewFile(path, content, access);
    // Confirmed() comes first so that its count moves on even when the write itself failed.
    return Confirmed() && written;
  }
  std::error_code Move(const std::string& from, const std::string& to) override {
    Tick();
    const std::error_code error = FileOperations::Move(from, to);
    return Confirmed() ? error : std::make_error_code(std::errc::io_error);
  }
  bool Remove(const std::string& path) override {
    Tick();
    const bool removed = FileOperations::Remove(path);
    return Confirmed() && removed;
  }

  bool Reached() const { return unconfirmed_ < 0; }

 private:
  void Tick() {
    if (left_-- == 0) throw Killed{};
  }
  bool Confirmed() { return unconfirmed_-- != 0; }

  int unconfirmed_;
  int left_;
};

// A folder with the largest change staged: a new key, its certificate and two new issuers.
struct Renewal : CertFolder {
  // The members' initializers run before this body, so oldSet has read the installed files before
  // anything is staged. The new key is not staged: it waits in the pending key file, and has to
  // replace the old key once its certificate is in place.
  Renewal() {
    const TestCa newCa("New CA");
    const TestKey newKey;
    newSet = {newCa.Issue(newKey), newCa.Pem(), TestCa("Second CA").Pem(), newKey.Pem()};
    Write(paths.pendingKey, newSet[3]);
    StageFile(kOperationalFile, newSet[0]);
    StageFile(kIssuer1File, newSet[1]);
    StageFile(kIssuer2File, newSet[2]);
    EXPECT_TRUE(ValidateStage(stage, message)) << message;
  }

  // In the order of newSet, so that whole sets can be compared. A missing file counts as empty, as
  // the second issuer does in the old set.
  std::vector<std::string> InstalledSet() const {
    return {ReadWholeFile(paths.opr), ReadWholeFile(paths.issuer1), ReadWholeFile(paths.issuer2),
            ReadWholeFile(paths.key)};
  }

  // Each tells whether it ran to its end.
  bool Commit(int operationsToLive) try {
    DyingDisk disk(operationsToLive);
    EXPECT_EQ(CommitStage(stage, message, disk), CommitResult::saved);
    return true;
  } catch (Killed) {
    return false;
  }

  // One budget of operations spans both steps, so the kill can fall in either of them.
  bool Start(int operationsToLive) try {
    DyingDisk disk(operationsToLive);
    EXPECT_TRUE(RecoverCommit(stage.Map(), message, disk) && FinishPendingKey(stage.Map(), message, disk)) << message;
    return true;
  } catch (Killed) {
    return false;
  }

  // Nothing can be renamed over a folder.
  void Block(const std::string& path) const {
    std::filesystem::remove(path);
    // The file inside keeps the folder from being empty, so a plain removal cannot clear the way
    // either; tests undo this with RemoveFolderTree.
    Write(path + "/in-the-way", "");
  }

  // Leaves out the pending key, which rightly stays as long as the old set does, and its temp
  // file; tests look at those separately.
  bool HasLeftovers() const {
    return std::ranges::any_of(std::array{TempPath(paths.opr), TempPath(paths.issuer1), TempPath(paths.issuer2),
                                          paths.commitJournal, TempPath(paths.commitJournal)},
                               PathExists);
  }

  // Leaves the recovery's message.
  void Restart() {
    // Kept apart so that the key step cannot overwrite the message that tests read afterwards.
    std::string keyMessage;
    EXPECT_TRUE(RecoverCommit(stage.Map(), message)) << message;
    EXPECT_TRUE(FinishPendingKey(stage.Map(), keyMessage)) << keyMessage;
  }

  std::vector<std::string> oldSet = InstalledSet();
  std::vector<std::string> newSet;
  std::string message;
};

TEST(Commit, AKillAtAnyPointLeavesTheWholeOldSetOrTheWholeNewOne) {
  std::string outcomes;
  for (bool finished = false; !finished;) {
    Renewal folder;
    // Each round adds one letter, so the length is the number of the next kill point: after "ooo"
    // the commit dies at its fourth tick. The last round, which no kill reached, is compared too.
    finished = folder.Commit(static_cast<int>(outcomes.size()));
    // The starts that follow are killed too, each a little later.
    for (int operations = 0; !folder.Start(operations);) ++operations;

    const auto installed = folder.InstalledSet();
    outcomes += installed == folder.oldSet ? 'o' : installed == folder.newSet ? 'n' : '!';
    EXPECT_FALSE(folder.HasLeftovers()) << outcomes;
    // The pending key belongs to the new certificate: it still waits beside the old set, and has
    // become the key in the new one.
    EXPECT_EQ(PathExists(folder.paths.pendingKey), installed == folder.oldSet) << outcomes;
  }
  // There is a single point where old turns into new: an o after an n, or a mixed set ('!'), would
  // break the pattern.
  EXPECT_THAT(outcomes, testing::MatchesRegex("o{10,}n{5,}"));
}

TEST(Commit, AFailureAtAnyOperationLeavesTheWholeOldSetOrDecidesOnTheWholeNewOne) {
  std::string outcomes;
  for (int operation = 0;; ++operation) {
    Renewal folder;
    FailingDisk disk(operation);
    const CommitResult result = CommitStage(folder.stage, folder.message, disk);
    if (!disk.Failed()) {
      EXPECT_EQ(result, CommitResult::saved);
      break;
    }
    const bool decided = result == CommitResult::completesAtNextStart;
    // These letters stand for the commit's answer, not for the files: o for nothing saved, d for
    // decided but unfinished, n for saved in spite of the failure.
    outcomes += result == CommitResult::nothingSaved ? 'o' : decided ? 'd' : 'n';
    // Only a change that has not been decided can still be discarded.
    EXPECT_EQ(folder.stage.HasStagedChanges(), result == CommitResult::nothingSaved) << outcomes;
    if (result == CommitResult::nothingSaved) {
      EXPECT_EQ(folder.InstalledSet(), folder.oldSet) << outcomes;
      EXPECT_FALSE(folder.HasLeftovers()) << outcomes;
    }

    // With the real disk back, a start must complete what was decided, and must not revive what
    // was answered as not saved.
    folder.Restart();
    EXPECT_EQ(folder.InstalledSet(), result == CommitResult::nothingSaved ? folder.oldSet : folder.newSet) << outcomes;
    EXPECT_FALSE(folder.HasLeftovers()) << outcomes;
    EXPECT_EQ(PathExists(folder.paths.pendingKey), result == CommitResult::nothingSaved) << outcomes;
  }
  // A failed removal of a temp file that was never written, or of the spent journal, harms nothing ('n').
  EXPECT_THAT(outcomes, testing::MatchesRegex("[no]{9,}d{3,}n?d"));
}

TEST(Commit, AnOperationNotConfirmedOnTheDiskAndAKillAfterItLeaveTheWholeOldSetOrTheWholeNewOne) {
  for (int operation = 0;; ++operation) {
    std::string outcomes;
    bool reached = false;
    // The clean-up right after the failure is where a kill can do harm.
    for (const int later : {1, 2, 3, 4, 5, std::numeric_limits<int>::max() - operation}) {
      Renewal folder;
      // With operation 3 and later 2, the fourth operation goes unconfirmed and the kill comes at
      // the sixth. The last distance brings the sum to the largest int without overflow, which
      // means no kill at all.
      UnconfirmedDisk disk(operation, operation + later);
      std::optional<CommitResult> result;
      try {
        result = CommitStage(folder.stage, folder.message, disk);
      } catch (Killed) {
      }
      reached = disk.Reached();
      folder.Restart();
      const auto installed = folder.InstalledSet();
      outcomes += installed == folder.oldSet ? 'o' : installed == folder.newSet ? 'n' : '!';
      EXPECT_FALSE(folder.HasLeftovers()) << operation << ' ' << outcomes;
      // A killed commit gave no answer to compare with, so the next distance is tried; one that
      // ended before its kill would run the same with any later kill.
      if (!result) continue;
      // What the commit answered holds once the change has been settled.
      EXPECT_EQ(installed == folder.oldSet, result == CommitResult::nothingSaved) << operation << ' ' << outcomes;
      break;
    }
    EXPECT_THAT(outcomes, testing::MatchesRegex("[on]+")) << operation;
    if (!reached) break;
  }
}

TEST(Commit, AFailureSaysWhatHappenedAndOnlyAnUndecidedChangeStaysStaged) {
  using Paths = CertLayout::HubCertPaths;
  // With ".tmp" the obstacle stops a temp file from being written, before the change is decided;
  // without it, a finished file from being replaced, after the decision.
  const struct {
    std::string Paths::*blocked;
    const char* suffix;
    CommitResult result;
    const char* verb;
  } cases[] = {{&Paths::issuer2, ".tmp", CommitResult::nothingSaved, "write"},
               {&Paths::commitJournal, ".tmp", CommitResult::nothingSaved, "write"},
               {&Paths::opr, "", CommitResult::completesAtNextStart, "replace"},
               {&Paths::issuer1, "", CommitResult::completesAtNextStart, "replace"}};
  for (const auto& test : cases) {
    Renewal folder;
    const std::string blocked = folder.paths.*test.blocked + test.suffix;
    folder.Block(blocked);
    const auto before = folder.Snapshot();
    EXPECT_EQ(CommitStage(folder.stage, folder.message), test.result);
    EXPECT_EQ(folder.message, Format("could not %s \"%s\"", test.verb, blocked.c_str()));
    // Equal snapshots mean that the temp files written before the failure are gone again.
    EXPECT_EQ(folder.Snapshot() == before, test.result == CommitResult::nothingSaved);
    EXPECT_EQ(folder.stage.HasStagedChanges(), test.result == CommitResult::nothingSaved);

    RemoveFolderTree(blocked);
    if (test.result == CommitResult::nothingSaved) {
      EXPECT_EQ(CommitStage(folder.stage, folder.message), CommitResult::saved);
    } else {
      folder.Restart();
      EXPECT_THAT(folder.message, StartsWith("an earlier certificate change stopped part-way; finished it: "));
    }
    EXPECT_EQ(folder.InstalledSet(), folder.newSet);
    EXPECT_FALSE(folder.HasLeftovers());
    EXPECT_FALSE(folder.stage.HasStagedChanges());
  }
}

TEST(Commit, AKeyThatCouldNotBeMovedFollowsAtTheNextStart) {
  Renewal folder;
  // This takes the old key away as well, so from here on the pending file holds the only key in
  // the folder.
  folder.Block(folder.paths.key);
  EXPECT_EQ(CommitStage(folder.stage, folder.message), CommitResult::completesAtNextStart);
  EXPECT_THAT(folder.message, EndsWith(" - the new certificate is saved but its key is not in place yet"));
  EXPECT_FALSE(FinishPendingKey(folder.stage.Map(), folder.message));

  RemoveFolderTree(folder.paths.key);
  EXPECT_TRUE(FinishPendingKey(folder.stage.Map(), folder.message));
  EXPECT_THAT(folder.message, EndsWith(" now replaces " + Quoted(folder.paths.key)));
  EXPECT_EQ(folder.InstalledSet(), folder.newSet);
}

TEST(Recovery, FinishesWhatTheJournalListsInAnySpellingAndRemovesTheRest) {
  Renewal folder;
  const CertLayout::HubCertPaths& paths = folder.paths;
  for (const std::string& path : {paths.opr, paths.issuer1, paths.issuer2}) folder.Write(TempPath(path), "new");
  // The journal names finished paths, not temp files. They may be relative to the working
  // directory or differ in case and slashes; the blank line and the path outside the folder are
  // passed over. The second issuer is not listed, so its temp file is no part of the decided
  // change.
  folder.Write(paths.commitJournal, std::filesystem::relative(paths.opr).string() + "\r\n\r\n" +
                                        folder.root.Path("./CERT1\\issuer\\ISS-1.pem") + "\r\n/elsewhere\r\n");

  EXPECT_TRUE(RecoverCommit(folder.stage.Map(), folder.message));
  EXPECT_EQ(folder.message,
            "an earlier certificate change stopped part-way; finished it: " + Quoted(paths.opr) + " " +
                Quoted(paths.issuer1) +
                "; removed the unfinished temp file(s) of a change that never started replacing files: " +
                Quoted(TempPath(paths.issuer2)));
  EXPECT_THAT(folder.InstalledSet(), testing::ElementsAre("new", "new", "", folder.oldSet[3]));
}

TEST(Recovery, LeavesEverythingForTheNextStartWhenItCannotGoOn) {
  for (const bool unreadableJournal : {true, false}) {
    Renewal folder;
    folder.Write(TempPath(folder.paths.opr), "new");
    folder.Write(folder.paths.commitJournal, folder.paths.opr + "\n");
    // Either the journal is a folder and cannot be read, or it can be read but the file that it
    // names cannot be replaced.
    folder.Block(unreadableJournal ? folder.paths.commitJournal : folder.paths.opr);
    const auto before = folder.Snapshot();
    EXPECT_FALSE(RecoverCommit(folder.stage.Map(), folder.message));
    EXPECT_THAT(folder.message, EndsWith("the hub tries again before it next sets up TLS, and at its next start)"));
    EXPECT_EQ(folder.Snapshot(), before);

    // A commit would write temp files that the old journal vouches for.
    EXPECT_EQ(CommitStage(folder.stage, folder.message), CommitResult::nothingSaved);
    EXPECT_THAT(folder.message, StartsWith("could not finish an earlier certificate change first: could not "));
    EXPECT_EQ(folder.Snapshot(), before);
    EXPECT_TRUE(folder.stage.HasStagedChanges());
  }
}

TEST(Recovery, RemovesAJournalThatWasStillBeingWrittenAndKeepsOneItCannotRemove) {
  Renewal folder;
  const CertLayout::HubCertPaths& paths = folder.paths;
  folder.Write(TempPath(paths.opr), "half");
  // Under its temp name the journal decides nothing, even with its text complete, so the
  // half-written certificate is removed and not installed.
  folder.Write(TempPath(paths.commitJournal), paths.opr + "\n");
  folder.Write(TempPath(paths.pendingKey), "half a key");  // GENERATE_CSR_FILE stopped
  EXPECT_TRUE(RecoverCommit(folder.stage.Map(), folder.message));
  EXPECT_THAT(folder.message, EndsWith(Quoted(TempPath(paths.opr)) + " " + Quoted(TempPath(paths.commitJournal)) + " " +
                                       Quoted(TempPath(paths.pendingKey))));
  EXPECT_FALSE(folder.HasLeftovers());
  EXPECT_FALSE(PathExists(TempPath(paths.pendingKey)));
  EXPECT_EQ(folder.InstalledSet(), folder.oldSet);

  // The spent journal of a commit whose every file is in place: until it is gone, no commit may begin.
  folder.Write(paths.commitJournal, paths.opr + "\n");
  // The listed path has no temp file left, so there is nothing to move, and the first operation,
  // number 0, is the removal of the journal.
  FailingDisk disk(0);
  EXPECT_FALSE(RecoverCommit(folder.stage.Map(), folder.message, disk));
  EXPECT_EQ(folder.message, "could not remove " + Quoted(paths.commitJournal) +
                                " (finishing an interrupted certificate change; the hub tries again before it next "
                                "sets up TLS, and at its next start)");
  EXPECT_TRUE(PathExists(paths.commitJournal));
}

TEST(AtomicFile, APrivateTempFileIsNeverOpenToOthersNorWrittenThroughALink) {
  TemporaryFolder folder;
  const std::string bait = folder.Write("bait", "untouched");
  const std::string key = folder.Path("key.pem");
  // The link waits at the very name that the temp file will get: a write that followed it would
  // put the key into bait.
  std::filesystem::create_symlink(bait, TempPath(key));
  std::string message;
  ASSERT_TRUE(WriteTempFile(key, "secret", FileAccess::ownerOnly, message));
  EXPECT_FALSE(IsReadableByOthers(TempPath(key)));
  EXPECT_EQ(ReadWholeFile(bait), "untouched");

  EXPECT_FALSE(WriteFileAtomic(bait + "/key.pem", "secret", FileAccess::ownerOnly, message));
  EXPECT_THAT(message, StartsWith("could not create the folder " + Quoted(bait) + " ("));
}

}  // namespace
}  // namespace CertStore
