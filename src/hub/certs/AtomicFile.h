#pragma once

#include <string>
#include <string_view>

#include "platform/Files.h"

// A file is replaced by writing "<path>.tmp" to the disk and renaming that over it, so it is never seen half-written.
namespace CertStore {

std::string TempPath(const std::string& path);

// Writes the temp file of `path`, creating its folder when needed.
bool WriteTempFile(const std::string& path, std::string_view content, FileAccess access, std::string& message,
                   FileOperations& disk = FileOperations::Disk());

// Renames the temp file over `path`. After a failure the temp file is still there.
bool ReplaceFile(const std::string& path, std::string& message, FileOperations& disk = FileOperations::Disk());

// Both steps. A failure leaves no temp file.
bool WriteFileAtomic(const std::string& path, std::string_view content, FileAccess access, std::string& message,
                     FileOperations& disk = FileOperations::Disk());

}  // namespace CertStore
