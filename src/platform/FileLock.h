#pragma once

#include <chrono>
#include <string>

#include "platform/Descriptor.h"

// An advisory lock on a lock file, held while the object lives. It is flock(2)'s, so it ends with the process however
// that ends, and a second open of the same file, even in this process, does not share it.
class FileLock {
 public:
  enum class Result {
    locked,
    heldElsewhere,
    unavailable,  // the lock file could not be opened or created, e.g. in a folder that is read-only to this process
  };

  // Each waits up to `wait` for another holder to let go. A lock file is created when it is missing; a folder is locked
  // as it is, which needs no file in it.
  Result Lock(const std::string& path, std::chrono::milliseconds wait = {});
  Result LockFolder(const std::string& path, std::chrono::milliseconds wait = {});
  void Release() { descriptor_.Reset(); }
  bool Held() const { return static_cast<bool>(descriptor_); }

  // Writes this process's id into the held file, for another process to name the holder.
  void RecordOwner() const;

  // The process id that the holder of `path` recorded; empty when there is none.
  static std::string RecordedOwner(const std::string& path);

 private:
  Result Hold(Descriptor opened, std::chrono::milliseconds wait);

  Descriptor descriptor_;
};
