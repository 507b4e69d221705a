/*
 * Checks how staged changes lie over the installed files: what a reader sees after writes and size
 * changes, which of these are refused, and what remains once the stage is discarded or expires.
 * Time stands still unless a test moves the fixture's clock, so that ages and modification times
 * are exact.
 */
#include "hub/certs/Stage.h"

#include <gtest/gtest.h>

#include "CertFolder.h"

namespace CertStore {
namespace {

using namespace std::chrono_literals;

class StageTest : public testing::Test {
 protected:
  // Declared before the folder, whose clocks read it and might do so while the folder is being
  // built.
  std::chrono::seconds now_ = 1000s;
  CertFolder folder_{{.steady = [this] { return std::chrono::steady_clock::time_point(now_); },
                      .wall = [this] { return std::chrono::system_clock::time_point(now_); }}};
  Stage& stage_ = folder_.stage;
  StageError error_{};
  int32_t actualStart_ = 0;
  int32_t size_ = 0;
  uint64_t modified_ = 0;
};

TEST_F(StageTest, WritesOverlayTheInstalledFileWithoutTouchingIt) {
  folder_.Write(folder_.paths.opr, "abcdef");
  const auto before = folder_.Snapshot();
  // The append starts at 6 and gives "abcdefgh"; "XY" at 1 makes it "aXYdefgh"; "123" at 7
  // replaces the "h" and runs past the end.
  ASSERT_TRUE(stage_.StageWrite(kOperationalFile, kAppend, "gh", actualStart_, error_));
  EXPECT_EQ(actualStart_, 6);
  ASSERT_TRUE(stage_.StageWrite(kOperationalFile, 1, "XY", actualStart_, error_));
  ASSERT_TRUE(stage_.StageWrite(kOperationalFile, 7, "123", actualStart_, error_));
  EXPECT_EQ(stage_.ReadFileText(kOperationalFile), "aXYdefg123");

  ASSERT_TRUE(stage_.StageFileSize(kOperationalFile, 2, error_));
  // Growing again after the cut to "aX" fills with zero bytes and does not bring the old text
  // back.
  ASSERT_TRUE(stage_.StageFileSize(kOperationalFile, 4, error_));
  EXPECT_EQ(stage_.ReadFileText(kOperationalFile), std::string("aX\0\0", 4));
  ASSERT_TRUE(stage_.FileStats(kOperationalFile, size_, modified_));
  EXPECT_EQ(size_, 4);
  EXPECT_EQ(modified_, 1000u);

  EXPECT_EQ(folder_.Snapshot(), before);
  stage_.DiscardStage();
  EXPECT_EQ(stage_.ReadFileText(kOperationalFile), "abcdef");
}

TEST_F(StageTest, ARefusedWriteStagesNothing) {
  folder_.Write(folder_.paths.opr, "abc");
  // With three bytes installed, a write may start at 3 but not at 4. The last case would end at 3
  // + 65534 = 65537, one byte over the limit.
  const struct {
    uint32_t file;
    int32_t start;
    size_t count;
    StageError error;
  } cases[] = {{kOperationalFile, 4, 1, StageError::invalidFileStartPosition},
               {kOperationalFile, -2, 1, StageError::invalidFileStartPosition},
               {5, 0, 1, StageError::invalidFileStartPosition},
               {kOperationalFile, 3, 65534, StageError::fileFull}};
  for (const auto& test : cases) {
    EXPECT_FALSE(stage_.StageWrite(test.file, test.start, std::string(test.count, 'x'), actualStart_, error_));
    EXPECT_EQ(error_, test.error);
  }
  EXPECT_FALSE(stage_.StageFileSize(kOperationalFile, 65537, error_));
  EXPECT_EQ(error_, StageError::valueOutOfRange);
  EXPECT_FALSE(stage_.HasStagedChanges());

  // Exactly at the limit: 3 + 65533 = 65536 bytes.
  EXPECT_TRUE(stage_.StageWrite(kOperationalFile, 3, std::string(65533, 'x'), actualStart_, error_));
  EXPECT_TRUE(stage_.StageFileSize(kIssuer1File, 65536, error_));
}

TEST_F(StageTest, TheSecondIssuerFileShowsTheFirstUntilItHasContentOfItsOwn) {
  ASSERT_TRUE(stage_.FileStats(kIssuer2File, size_, modified_));
  EXPECT_EQ(size_, static_cast<int32_t>(folder_.ca.Pem().size()));
  EXPECT_FALSE(stage_.FileStats(kCsrFile, size_, modified_));

  folder_.StageFile(kIssuer1File, "first");
  // The append first takes over what the file showed, "first", so the later change to the first
  // issuer file no longer reaches it.
  ASSERT_TRUE(stage_.StageWrite(kIssuer2File, kAppend, "+", actualStart_, error_));
  folder_.StageFile(kIssuer1File, "changed");
  EXPECT_EQ(stage_.ReadFileText(kIssuer2File), "first+");

  stage_.DiscardStage();
  // An installed file that is empty still counts as content of its own. The stage is discarded
  // first, as "first+" would hide it.
  folder_.Write(folder_.paths.issuer2, "");
  EXPECT_EQ(stage_.ReadFileText(kIssuer2File), "");
}

TEST_F(StageTest, AChangeLeftAloneIsDroppedOnce) {
  folder_.StageFile(kOperationalFile, "new");
  now_ += 3599s;
  EXPECT_FALSE(stage_.ExpireStage(3600s));
  // The touch at 4599 s starts the hour again, so at 8198 s the change is 3599 s old and stays.
  stage_.TouchStage();
  now_ += 3599s;
  EXPECT_EQ(stage_.ReadFileText(kOperationalFile), "new");
  EXPECT_FALSE(stage_.ExpireStage(3600s));
  EXPECT_FALSE(stage_.StageWasExpired());

  // At 8199 s the full 3600 s have passed since the touch, which is enough. The read and the
  // refused expiry just before did not start the time again.
  now_ += 1s;
  EXPECT_TRUE(stage_.ExpireStage(3600s));
  // Nothing is left to drop, so the second call reports false, yet the stage still remembers that
  // it expired.
  EXPECT_FALSE(stage_.ExpireStage(3600s));
  EXPECT_TRUE(stage_.StageWasExpired());
  EXPECT_EQ(stage_.ReadFileText(kOperationalFile), folder_.certificate);
}

}  // namespace
}  // namespace CertStore
