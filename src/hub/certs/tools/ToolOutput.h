#pragma once

#include <string>
#include <string_view>

#include "hub/certs/CertLayout.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

// How the command-line tools fail and write files.
namespace CertTool {

// Prints "Error: <message>" on standard error. Always false.
bool PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, with the reason that OpenSSL has queued, if any.
bool ReportError(const std::string& message);

// Replaces a file atomically, or prints why it could not.
bool WriteToolFile(const std::string& path, std::string_view content, FileAccess access = FileAccess::usual);

// How long a tool waits for another program's commit to end.
inline constexpr std::chrono::seconds kCommitLockWait{10};

// Keeps the hub's commits and those of other tools out of the folder while `lock` lives, or prints why it cannot.
bool LockFolderForTool(const CertLayout::HubCertPaths& paths, FileLock& lock);

}  // namespace CertTool
