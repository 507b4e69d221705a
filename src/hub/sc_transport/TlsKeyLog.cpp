/*
 * Appends the TLS secrets that OpenSSL hands to a callback to one file, shared by the whole
 * process and guarded by one mutex. The file has to be opened before a context is set up: the
 * callback is installed only if the file is open at that moment.
 */
#include "hub/sc_transport/TlsKeyLog.h"

#include <openssl/ssl.h>

#include <cstring>
#include <mutex>

#include "common/Log.h"
#include "common/Text.h"
#include "platform/SecretLogFile.h"

namespace {

struct KeyLog {
  std::mutex mutex;
  SecretLogFile file;
  std::string path;
  // True from the first append that fails until one succeeds, so that a run of failures is logged
  // once.
  bool failing = false;
};

KeyLog& TheKeyLog() {
  static KeyLog log;
  return log;
}

void TlsKeyLogLine(const SSL* /*session*/, const char* line) {
  KeyLog& log = TheKeyLog();
  const std::lock_guard lock(log.mutex);
  bool madeAnew = false;
  const bool written = log.file.Append(Format("%s\n", line), madeAnew);
  // During a run of failures this is left out: if the append worked, the "again" line below tells
  // it.
  if (madeAnew && !log.failing) {
    Log(LogLevel::info, "TLS key log: \"%s\" was removed or renamed; writing TLS secrets to it anew", log.path.c_str());
  }
  // Unequal means no change: written while not failing, or not written while failing. A first
  // failure (false, false) goes on to the warning.
  if (written != log.failing) return;
  log.failing = !written;
  if (written) {
    Log(LogLevel::info, "TLS key log: writing TLS secrets to \"%s\" again", log.path.c_str());
  } else {
    Log(LogLevel::warning,
        "TLS key log: could not write TLS secrets to \"%s\" (a full disk, or a file put in its place that is not "
        "empty); those of new connections are missing from it until it can be written again",
        log.path.c_str());
  }
}

std::string FailureText(const SecretLogFile::Failure& failure, const std::string& path) {
  const std::string refusal = "refusing to write TLS secrets to \"" + path + "\": ";
  switch (failure.problem) {
    case SecretLogFile::Problem::notAFile:
      return refusal + "it is a link, junction or folder, not a file";
    case SecretLogFile::Problem::notEmpty:
      return refusal + "it already exists and isn't empty - delete it, or name a new file";
    case SecretLogFile::Problem::cannotCheck:
      return refusal + Format("could not check it (%s)", std::strerror(failure.error));
    case SecretLogFile::Problem::cannotOpen:
      break;
  }
  return Format("could not open \"%s\" for writing: %s", path.c_str(), std::strerror(failure.error));
}

}  // namespace

bool OpenKeyLogFileSafely(const std::string& path, std::string& error) {
  KeyLog& log = TheKeyLog();
  const std::lock_guard lock(log.mutex);
  // The first file stays: a later call succeeds without looking at its path.
  if (log.file.IsOpen()) return true;
  if (const auto failure = log.file.Open(path)) {
    error = FailureText(*failure, path);
    return false;
  }
  log.path = path;
  return true;
}

void InstallTlsKeyLogCallback(SSL_CTX* context) {
  // TlsKeyLogIsOn takes the mutex, which isn't recursive, so the caller must not hold it.
  if (context && TlsKeyLogIsOn()) SSL_CTX_set_keylog_callback(context, TlsKeyLogLine);
}

bool TlsKeyLogIsOn() {
  KeyLog& log = TheKeyLog();
  const std::lock_guard lock(log.mutex);
  return log.file.IsOpen();
}

std::string TlsKeyLogPath() {
  KeyLog& log = TheKeyLog();
  const std::lock_guard lock(log.mutex);
  return log.path;
}
