/*
 * Checks on the real disk who owns what root creates in another user's folder, and how locks on
 * files and folders shut out a second holder. Each test builds its paths under its own
 * TemporaryFolder.
 */
#include "platform/Files.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hub/support/TemporaryFolder.h"
#include "platform/FileLock.h"

namespace {

// Bare numbers suffice for chown, so no such account need exist; the two differ so that a swapped
// user and group would show.
constexpr uid_t kServiceUser = 4321;
constexpr gid_t kServiceGroup = 4322;

// Reads a link itself, not its target. After a failed lstat the caller gets zeros, which read as
// owned by root.
struct stat Status(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

TEST(Files, WhatRootWritesIntoAnotherUsersFolderStaysThatUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  TemporaryFolder root;
  const std::string folder = root.Path("certs");
  ASSERT_FALSE(FileOperations::Disk().CreateFolders(folder));
  ASSERT_EQ(chown(folder.c_str(), kServiceUser, kServiceGroup), 0);

  // Neither cert1 nor issuer exists yet, so one call makes two levels, and each must take the
  // folder's owner.
  ASSERT_FALSE(FileOperations::Disk().CreateFolders(folder + "/cert1/issuer"));
  ASSERT_TRUE(FileOperations::Disk().WriteNewFile(folder + "/cert1/issuer/iss-1.pem", "pem", FileAccess::usual));
  FileLock lock;
  ASSERT_EQ(lock.Lock(folder + "/hub-running.lock"), FileLock::Result::locked);
  for (const char* made : {"/cert1", "/cert1/issuer", "/cert1/issuer/iss-1.pem", "/hub-running.lock"}) {
    EXPECT_EQ(Status(folder + made).st_uid, kServiceUser) << made;
    EXPECT_EQ(Status(folder + made).st_gid, kServiceGroup) << made;
  }
  // Root's own folders stay root's.
  EXPECT_EQ(Status(root.Path()).st_uid, 0u);
}

TEST(FileLock, AFolderOrAFileIsHeldByOneHolderAtATimeWhoCanBeNamed) {
  TemporaryFolder root;
  for (const bool folder : {true, false}) {
    const std::string path = folder ? root.Path() : root.Path("hub-running.lock");
    const auto lock = [&](FileLock& holder, std::chrono::milliseconds wait) {
      return folder ? holder.LockFolder(path, wait) : holder.Lock(path, wait);
    };
    FileLock first;
    FileLock second;
    ASSERT_EQ(lock(first, {}), FileLock::Result::locked) << path;
    // The holder is released only afterwards on this same thread, so the 50 ms must run out.
    EXPECT_EQ(lock(second, std::chrono::milliseconds(50)), FileLock::Result::heldElsewhere) << path;
    first.Release();
    EXPECT_EQ(lock(second, {}), FileLock::Result::locked) << path;
  }
  // A folder that is not there is not made a file.
  EXPECT_EQ(FileLock().LockFolder(root.Path("certs")), FileLock::Result::unavailable);
  EXPECT_FALSE(PathExists(root.Path("certs")));
  FileLock holder;
  ASSERT_EQ(holder.Lock(root.Path("hub-running.lock")), FileLock::Result::locked);
  holder.RecordOwner();
  // Read by path while the lock is still held, as one refused it would.
  EXPECT_EQ(FileLock::RecordedOwner(root.Path("hub-running.lock")), std::to_string(getpid()));
  EXPECT_EQ(FileLock().Lock(root.Path("missing/x.lock")), FileLock::Result::unavailable);
}

}  // namespace
