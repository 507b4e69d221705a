/*
 * Takes an flock on a file or folder and keeps it by keeping the descriptor open. Lock and
 * LockFolder differ in how they open the path, and Hold does the waiting for both. The id written
 * by RecordOwner is plain file content, which RecordedOwner reads without taking the lock.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <thread>

#include "platform/FileReading.h"
#include "platform/Files.h"

namespace {

constexpr std::chrono::milliseconds kPollPeriod{20};
constexpr size_t kLongestOwnerText = 20;
constexpr mode_t kLockFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

}  // namespace

FileLock::Result FileLock::Lock(const std::string& path, std::chrono::milliseconds wait) {
  // A lock still held on the same file would block the new open, even from this object.
  Release();
  // No O_TRUNC: the holder's id must stay readable for whoever fails to lock.
  Descriptor opened(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode));
  if (opened) KeepFolderOwner(opened.Get(), path);
  return Hold(std::move(opened), wait);
}

FileLock::Result FileLock::LockFolder(const std::string& path, std::chrono::milliseconds wait) {
  Release();
  return Hold(Descriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), wait);
}

FileLock::Result FileLock::Hold(Descriptor opened, std::chrono::milliseconds wait) {
  if (!opened) return Result::unavailable;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (flock(opened.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Result::unavailable;
    // Checked after a failed try, so a wait of zero still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return Result::heldElsewhere;
    std::this_thread::sleep_for(kPollPeriod);
  }
  descriptor_ = std::move(opened);
  return Result::locked;
}

void FileLock::RecordOwner() const {
  if (!descriptor_) return;
  const std::string text = std::to_string(getpid()) + '\n';
  // Fails on a locked folder, which is opened for reading only, so nothing is written there.
  if (ftruncate(descriptor_.Get(), 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(descriptor_.Get(), text.data(), text.size(), 0);
  }
}

std::string FileLock::RecordedOwner(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) return "";
  text = text.substr(0, text.find('\n'));
  // Whatever is not plain digits counts as no owner.
  const bool digits =
      !text.empty() && text.size() <= kLongestOwnerText && text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? text : "";
}
