#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr mode_t kOwnerOnlyMode = S_IRUSR | S_IWUSR;
constexpr mode_t kUsualMode = kOwnerOnlyMode | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;  // less the umask

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : "."; }

// A new, changed or removed name is only safe once the folder that holds it is flushed too. A folder that cannot be
// opened or flushed at all (some file systems refuse with EINVAL) is no failure; a flush whose write-back failed is,
// because the name may then be lost at a power cut while later changes survive it.
bool FlushParentFolder(const fs::path& path) {
  const fs::path folder = FolderOf(path);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return true;
  const bool lost = fsync(descriptor) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT);
  close(descriptor);
  return !lost;
}

// The folder's owner, when root makes something in it that must stay that owner's.
std::optional<struct stat> OwnerToKeep(const fs::path& folder) {
  struct stat status {};
  if (geteuid() != 0 || stat(folder.c_str(), &status) != 0 || (status.st_uid == 0 && status.st_gid == 0)) {
    return std::nullopt;
  }
  return status;
}

// Whether the open file is the one that `path` names in its folder, and has no other name. The folder's owner may have
// put a link there, and must not be handed what it points to.
bool IsOnlyNameInFolder(int descriptor, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(descriptor, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino && (!S_ISREG(opened.st_mode) || opened.st_nlink == 1);
}

// `path` and the folders above it, up to (but not with) `existing`, were made by this process.
void KeepOwnerOfNewFolders(const fs::path& path, const fs::path& existing) {
  const std::optional<struct stat> owner = OwnerToKeep(existing);
  if (!owner) return;
  for (fs::path folder = path; !folder.empty() && folder != existing && folder.has_relative_path();
       folder = folder.parent_path()) {
    [[maybe_unused]] const int ignored = lchown(folder.c_str(), owner->st_uid, owner->st_gid);
  }
}

bool WriteAll(int descriptor, std::string_view content) {
  size_t ignored = 0;
  return !WriteFully(descriptor, content, ignored);
}

}  // namespace

bool PathNamesOpenFile(const std::string& path, int descriptor, std::optional<uint64_t>* openSize) {
  struct stat opened {};
  const bool sized = fstat(descriptor, &opened) == 0;
  if (openSize) *openSize = sized ? std::optional<uint64_t>(static_cast<uint64_t>(opened.st_size)) : std::nullopt;
  struct stat named {};
  // Only a path that names nothing any more tells that the file has gone. A folder closed to this user, say, hides
  // the file but leaves it writable: letting go of it would lose what follows.
  if (stat(path.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
  const bool same = sized && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  if (!same && openSize) openSize->reset();
  return same;
}

std::error_code WriteFully(int descriptor, std::string_view text, size_t& written) {
  written = 0;
  while (written < text.size()) {
    const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return {errno, std::generic_category()};
    if (count == 0) return std::make_error_code(std::errc::io_error);
    written += static_cast<size_t>(count);
  }
  return {};
}

bool PathExists(const std::string& path) { return ReadFileStatus(path).has_value(); }

std::error_code CheckMayWriteIn(const std::string& folder) {
  fs::path existing = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code ignored;
  while (!fs::exists(existing, ignored) && existing.has_parent_path() && existing.parent_path() != existing) {
    existing = existing.parent_path();
  }
  if (access(existing.c_str(), W_OK | X_OK) == 0) return {};
  return {errno, std::generic_category()};
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

std::vector<std::string> ListSubfolders(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
    if (IsFolder(entry->path())) names.push_back(entry->path().filename());
  }
  std::ranges::sort(names);
  return names;
}

std::optional<FileStatus> ReadFileStatus(const std::string& path) {
  struct stat found {};
  if (stat(path.c_str(), &found) != 0) return std::nullopt;
  FileStatus status;
  status.modified = found.st_mtime;
  if (S_ISREG(found.st_mode)) status.size = static_cast<uint64_t>(found.st_size);
  return status;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return (error ? fs::path(path) : absolute).lexically_normal();
}

std::optional<std::string> PathInside(const std::string& base, const std::string& path) {
  std::error_code baseError;
  std::error_code pathError;
  const fs::path resolvedBase = fs::weakly_canonical(base, baseError);
  const fs::path resolvedPath = fs::weakly_canonical(path, pathError);
  if (baseError || pathError) return std::nullopt;
  const fs::path relative = resolvedPath.lexically_relative(resolvedBase);
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return relative.string();
}

void RemoveFolderTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

FileOperations& FileOperations::Disk() {
  static FileOperations disk;
  return disk;
}

void KeepFolderOwner(int descriptor, const std::string& path) {
  if (!IsOnlyNameInFolder(descriptor, path)) return;
  if (const std::optional<struct stat> owner = OwnerToKeep(FolderOf(fs::path(path).lexically_normal()))) {
    [[maybe_unused]] const int ignored = fchown(descriptor, owner->st_uid, owner->st_gid);
  }
}

std::error_code FileOperations::CreateFolders(const std::string& path) {
  std::error_code error;
  fs::path existing = fs::path(path).lexically_normal();
  while (existing.has_relative_path() && !IsFolder(existing)) existing = FolderOf(existing);
  if (!fs::create_directories(path, error)) return error;
  KeepOwnerOfNewFolders(fs::path(path).lexically_normal(), existing);
  for (fs::path folder = path; folder.has_relative_path(); folder = folder.parent_path()) {
    if (!FlushParentFolder(folder)) return std::make_error_code(std::errc::io_error);
  }
  return error;
}

bool FileOperations::WriteNewFile(const std::string& path, std::string_view content, FileAccess access) {
  const mode_t mode = access == FileAccess::ownerOnly ? kOwnerOnlyMode : kUsualMode;
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (descriptor < 0) return false;
  KeepFolderOwner(descriptor, path);
  const bool written = WriteAll(descriptor, content) && fsync(descriptor) == 0;
  if (close(descriptor) != 0 || !written) return false;
  return FlushParentFolder(path);
}

std::error_code FileOperations::Move(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error) return error;
  const bool flushed =
      FlushParentFolder(to) && (fs::path(from).parent_path() == fs::path(to).parent_path() || FlushParentFolder(from));
  return flushed ? error : std::make_error_code(std::errc::io_error);
}

bool FileOperations::Remove(const std::string& path) {
  std::error_code ignored;
  if (!fs::remove(path, ignored)) return false;
  return FlushParentFolder(path);
}
