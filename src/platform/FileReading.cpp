/*
 * Reads and inspects files without getting stuck on a path that is not a regular file. OpenRegular
 * opens without blocking and then checks what it got; the functions that read content go through
 * it and report a ReadFailure, false or an empty result. The stamps and yes-or-no questions look
 * at a file's status rather than its content, so they need no right to read it. FindReadDenial
 * explains an open that permissions refused.
 */
#include "platform/FileReading.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace {

FilePtr NoFile() { return FilePtr(nullptr, std::fclose); }

FilePtr OpenRegular(const std::string& path, int access, const char* mode, ReadFailure& failure) {
  // Without O_NONBLOCK, opening a FIFO waits for the other end.
  constexpr mode_t kNewFileMode = 0666;  // less the umask, as fopen makes it
  const int descriptor = open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode);
  if (descriptor < 0) {
    failure = errno == ENOENT  ? ReadFailure::absent
              : errno == ENXIO ? ReadFailure::notRegular  // a FIFO that nobody reads
                               : ReadFailure::unreadable;
    return NoFile();
  }
  // The descriptor is checked rather than the path, so the file examined is the one that is then
  // used, even if the path comes to name another file meanwhile.
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    failure = ReadFailure::notRegular;
    return NoFile();
  }
  FilePtr file(fdopen(descriptor, mode), std::fclose);
  // On success the stream owns the descriptor and fclose closes it; when fdopen fails, it must be
  // closed here.
  if (!file) close(descriptor);
  failure = file ? ReadFailure::none : ReadFailure::unreadable;
  return file;
}

}  // namespace

std::string ReadFailureText(ReadFailure failure, const std::string& path) {
  const std::string quoted = "\"" + path + "\"";
  switch (failure) {
    case ReadFailure::none:
      return quoted + " was read";
    case ReadFailure::absent:
      return quoted + " does not exist";
    case ReadFailure::notRegular:
      return quoted + " is not a regular file (a FIFO, a device or a folder)";
    case ReadFailure::tooLarge:
      return quoted + " is too large";
    case ReadFailure::unreadable:
      break;
  }
  return quoted + " can't be read";
}

FilePtr OpenRegularFile(const std::string& path, ReadFailure& failure) {
  return OpenRegular(path, O_RDONLY, "rb", failure);
}

FilePtr OpenRegularFileToAppend(const std::string& path, ReadFailure& failure) {
  return OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, "ab", failure);
}

ReadFailure ReadRegularFile(const std::string& path, std::string& content, uint64_t limit) {
  ReadFailure failure = ReadFailure::none;
  const FilePtr file = OpenRegularFile(path, failure);
  if (!file) return failure;

  // Gathered apart, so that a failure midway leaves the caller's content as it was.
  std::string octets;
  char block[4096];
  while (const size_t count = std::fread(block, 1, sizeof block, file.get())) {
    octets.append(block, count);
    // Checked after each block, so a file that grows while it is read is stopped too; exactly
    // `limit` octets still pass.
    if (octets.size() > limit) return ReadFailure::tooLarge;
  }
  // fread returns 0 at the end and on an error alike.
  if (std::ferror(file.get())) return ReadFailure::unreadable;
  content = std::move(octets);
  return ReadFailure::none;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  return ReadRegularFile(path, content) == ReadFailure::none;
}

std::string ReadWholeFile(const std::string& path) {
  std::string content;
  ReadWholeFile(path, content);
  return content;
}

std::string FileStamp(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {};
  return std::to_string(status.st_size) + "@" + std::to_string(status.st_mtime);
}

std::string FileChangeStamp(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {};
  // One number needs no padding: 5 s and 7 ns give 5000000007, where the parts written side by
  // side would give 57.
  const auto modified = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
  return std::to_string(status.st_size) + "@" + std::to_string(modified.count());
}

bool FileHasContent(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsStandardOutputFile(const std::string& path) {
  struct stat file;
  if (stat(path.c_str(), &file) != 0) return false;
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status;
    // Device and inode together identify a file whatever path leads to it; a closed stream fails
    // fstat and is passed over.
    if (fstat(stream, &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino) return true;
  }
  return false;
}

namespace {

/// A user's private group: named as the user, whose primary group it is, and with no other member listed. The service
/// reads a configuration file that stays root's through its own such group.
bool IsPrivateGroup(gid_t id) {
  const group* const found = getgrgid(id);
  if (!found || !found->gr_mem || found->gr_mem[0]) return false;
  // A user whose primary group this is need not be in its member list, so the user is looked up by
  // the group's name.
  const passwd* const user = getpwnam(found->gr_name);
  return user && user->pw_gid == id;
}

}  // namespace

bool IsReadableByOthers(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  // Mode 0640 counts as readable by others with a shared group, but not with a private one; 0644
  // counts with either.
  return (status.st_mode & S_IROTH) != 0 || ((status.st_mode & S_IRGRP) != 0 && !IsPrivateGroup(status.st_gid));
}

namespace {

std::string UserName(uid_t id) {
  const passwd* const user = getpwuid(id);
  return user ? user->pw_name : std::to_string(id);
}

std::string GroupName(gid_t id) {
  const group* const found = getgrgid(id);
  return found ? found->gr_name : std::to_string(id);
}

}  // namespace

std::optional<ReadDenial> FindReadDenial(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor >= 0) {
    close(descriptor);
    return std::nullopt;
  }
  if (errno != EACCES) return std::nullopt;
  // Owner and mode stay empty unless stat succeeds below, which needs passage through the folders
  // but no read permission on the file.
  ReadDenial denial{.user = UserName(geteuid()), .owner = {}, .mode = 0, .ownedByUser = false};
  // A file whose status cannot be read lies in a folder that this user may not enter.
  if (struct stat status; stat(path.c_str(), &status) == 0) {
    denial.owner = UserName(status.st_uid) + ":" + GroupName(status.st_gid);
    // Drops the file type: 0100640 becomes 0640.
    denial.mode = status.st_mode & 0777;
    denial.ownedByUser = status.st_uid == geteuid();
  }
  return denial;
}
