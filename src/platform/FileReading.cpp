#include "platform/FileReading.h"

#include <sys/stat.h>

#include <cstdio>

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

bool IsReadableByOthers(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}
