#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Whether a file or folder is there. One whose status cannot be read is not.
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

// The names of the folders in a folder, sorted. A listing that fails gives what it had found.
std::vector<std::string> ListSubfolders(const std::string& path);

struct FileStatus {
  std::optional<uint64_t> size;  // none for anything but a plain file
  int64_t modified = 0;          // seconds since 1970, UTC
};

std::optional<FileStatus> ReadFileStatus(const std::string& path);

// The path from the root, without "." and "..". Links are not followed.
std::string AbsolutePath(const std::string& path);

// The path relative to `base`, with links followed as far as both exist. None when it lies outside.
std::optional<std::string> PathInside(const std::string& base, const std::string& path);

// Whether this process may make and rename files in a folder, or in the nearest folder above it that is there when it
// is not there yet. Asks without writing anything.
std::error_code CheckMayWriteIn(const std::string& folder);

// Removes a folder with everything in it, as far as it can.
void RemoveFolderTree(const std::string& path);

// What root makes in another user's folder becomes that user's, so that a service running as that user can still read
// it. For anyone but root it does nothing.
void KeepFolderOwner(int descriptor, const std::string& path);

// Whether `path`, through links, still names the open file: not when it was removed, or renamed and perhaps replaced.
// A path that cannot be looked at for another reason (a folder this user may no longer search, a loop of links, an
// I/O error) counts as naming it: the file may well still be written. `openSize`, if given, gets the open file's size
// when the answer is yes and it could be read.
bool PathNamesOpenFile(const std::string& path, int descriptor, std::optional<uint64_t>* openSize = nullptr);

// Writes all of `text`, or as much as the file takes before it fails (a full disk, an I/O error); `written` says how
// much that was.
std::error_code WriteFully(int descriptor, std::string_view text, size_t& written);

enum class FileAccess { usual, ownerOnly };

// The changes to files that must outlast a power cut: each is on the disk when it returns. One whose folder could not
// be flushed fails although the change can be seen: it may not outlast a power cut. They are virtual so that a test
// can fail one, or stop short of it.
class FileOperations {
 public:
  static FileOperations& Disk();

  virtual ~FileOperations() = default;

  // Creates a folder and its missing parents. New folders keep the owner of the folder they are made in.
  virtual std::error_code CreateFolders(const std::string& path);

  // Fails when anything, even a link, is already there. The access applies before the first octet is written, and the
  // file keeps the owner of its folder.
  virtual bool WriteNewFile(const std::string& path, std::string_view content, FileAccess access);

  // Renames in one step, replacing a file at the target.
  virtual std::error_code Move(const std::string& from, const std::string& to);

  // Removes a file or an empty folder.
  virtual bool Remove(const std::string& path);
};
