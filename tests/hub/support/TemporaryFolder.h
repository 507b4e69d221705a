#pragma once

#include <string>
#include <string_view>

/// An empty folder that is removed, with all it holds, at the end of a test.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::string& Path() const { return path_; }
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

  /// Writes a file, and the folders that lead to it, and gives its path.
  std::string Write(std::string_view name, std::string_view content) const;

 private:
  std::string path_;
};
