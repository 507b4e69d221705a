#include "platform/FileReading.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

bool ReadWholeFile(const std::string& path, std::string& content) {
  std::FILE* const file = std::fopen(path.c_str(), "rbe");
  if (!file) return false;

  std::string octets;
  char block[4096];
  while (const size_t count = std::fread(block, 1, sizeof block, file)) octets.append(block, count);
  const bool complete = !std::ferror(file);
  std::fclose(file);
  if (complete) content = std::move(octets);
  return complete;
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
  const auto modified = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
  return std::to_string(status.st_size) + "@" + std::to_string(modified.count());
}

bool FileHasContent(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

/// A user's private group: named as the user, whose primary group it is, and with no other member listed. The service
/// reads a configuration file that stays root's through its own such group.
bool IsPrivateGroup(gid_t id) {
  const group* const found = getgrgid(id);
  if (!found || !found->gr_mem || found->gr_mem[0]) return false;
  const passwd* const user = getpwnam(found->gr_name);
  return user && user->pw_gid == id;
}

}  // namespace

bool IsReadableByOthers(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  return (status.st_mode & S_IROTH) != 0 || ((status.st_mode & S_IRGRP) != 0 && !IsPrivateGroup(status.st_gid));
}
