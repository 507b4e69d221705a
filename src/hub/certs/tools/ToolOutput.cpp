/*
 * Gives the tools' failures one form: each path that fails here ends in PrintError, whose constant
 * false lets a caller print and fail in a single return statement. ReportError adds a queued
 * OpenSSL reason, and the other two turn a failed write or a busy folder into such a message.
 */
#include "hub/certs/tools/ToolOutput.h"

#include <openssl/err.h>

#include <cstdio>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/certs/AtomicFile.h"

namespace CertTool {

bool PrintError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatList(format, arguments);
  va_end(arguments);
  // Each line of a refusal that runs over several is an error in the log file.
  Print(LogLevel::error, stderr, "Error: %s\n", message.c_str());
  return false;
}

bool ReportError(const std::string& message) {
  // Takes the oldest queued error as the reason and drops the rest, so that a later report cannot
  // quote a leftover of this failure.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  // The message is passed as an argument because a % inside it would otherwise be read as a
  // format.
  if (code == 0) return PrintError("%s", message.c_str());
  char reason[256];
  ERR_error_string_n(code, reason, sizeof reason);
  return PrintError("%s (%s)", message.c_str(), reason);
}

bool WriteToolFile(const std::string& path, std::string_view content, FileAccess access) {
  std::string message;
  return CertStore::WriteFileAtomic(path, content, access, message) || PrintError("%s.", message.c_str());
}

bool LockFolderForTool(const CertLayout::HubCertPaths& paths, FileLock& lock) {
  if (lock.LockFolder(paths.commitLock, kCommitLockWait) != FileLock::Result::heldElsewhere) return true;
  return PrintError(
      "another program has been saving certificates in \"%s\" for %lld s (it holds \"%s\"); nothing "
      "was changed. Try again when it has finished.",
      paths.folder.c_str(), static_cast<long long>(kCommitLockWait.count()), paths.commitLock.c_str());
}

}  // namespace CertTool
