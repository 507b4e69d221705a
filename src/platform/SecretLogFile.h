#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Descriptor.h"

/// A file that secrets are appended to, unbuffered. A new one is readable by its owner alone.
class SecretLogFile {
 public:
  enum class Problem { cannotOpen, cannotCheck, notAFile, notEmpty };

  struct Failure {
    Problem problem;
    int error = 0;  ///< An errno value, where a system call failed.
  };

  /// Creates the file, or takes an empty regular one. Never follows a link.
  std::optional<Failure> Open(const std::string& path);
  bool IsOpen() const { return static_cast<bool>(file_); }

  /// Whether all of the text was written. A file removed or renamed under it is first created anew, as `Open` would,
  /// and then `madeAnew` is set.
  bool Append(std::string_view text, bool& madeAnew);

 private:
  Descriptor file_;
  std::string path_;
};
