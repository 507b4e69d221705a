#include "platform/SecretLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/Files.h"

std::optional<SecretLogFile::Failure> SecretLogFile::Open(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe would wait for a reader.
  Descriptor file(
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR));
  if (!file) return Failure{errno == ELOOP || errno == EISDIR ? Problem::notAFile : Problem::cannotOpen, errno};

  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return Failure{Problem::cannotCheck, errno};
  if (!S_ISREG(status.st_mode)) return Failure{Problem::notAFile};
  if (status.st_size != 0) return Failure{Problem::notEmpty};

  file_ = std::move(file);
  path_ = path;
  return std::nullopt;
}

bool SecretLogFile::Append(std::string_view text, bool& madeAnew) {
  madeAnew = false;
  // Secrets written into a file that has gone would reach no capture tool.
  if (!PathNamesOpenFile(path_, file_.Get())) {
    if (Open(path_)) return false;
    madeAnew = true;
  }
  size_t written = 0;
  return !WriteFully(file_.Get(), text, written);
}
