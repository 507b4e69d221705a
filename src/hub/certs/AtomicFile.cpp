/*
 * Replaces a file through a temp file beside it and a rename, with the disk work going through the
 * FileOperations passed in. WriteFileAtomic does both steps; a caller may also run WriteTempFile
 * and ReplaceFile apart, in that order. Failures put their text in the caller's message.
 */
#include "hub/certs/AtomicFile.h"

#include "hub/certs/Messages.h"

namespace CertStore {
namespace {

bool CreateParentFolder(const std::string& path, std::string& message, FileOperations& disk) {
  const size_t slash = path.rfind('/');
  // A bare name, or a file directly under the root, has no folder to create.
  if (slash == std::string::npos || slash == 0) return true;
  const std::string folder = path.substr(0, slash);
  if (IsFolder(folder)) return true;
  const std::error_code error = disk.CreateFolders(folder);
  return !error || Fail(message, "could not create the folder " + Quoted(folder) + " (" + error.message() + ")");
}

}  // namespace

std::string TempPath(const std::string& path) { return path + ".tmp"; }

bool WriteTempFile(const std::string& path, std::string_view content, FileAccess access, std::string& message,
                   FileOperations& disk) {
  if (!CreateParentFolder(path, message, disk)) return false;
  const std::string temp = TempPath(path);
  // Clears a temp file left by an earlier run, so that the write below starts a new file.
  disk.Remove(temp);
  if (disk.WriteNewFile(temp, content, access)) return true;
  disk.Remove(temp);
  return Fail(message, "could not write " + Quoted(temp));
}

bool ReplaceFile(const std::string& path, std::string& message, FileOperations& disk) {
  const std::error_code error = disk.Move(TempPath(path), path);
  return !error || Fail(message, "could not replace " + Quoted(path));
}

bool WriteFileAtomic(const std::string& path, std::string_view content, FileAccess access, std::string& message,
                     FileOperations& disk) {
  if (!WriteTempFile(path, content, access, message, disk)) return false;
  if (ReplaceFile(path, message, disk)) return true;
  disk.Remove(TempPath(path));
  return false;
}

}  // namespace CertStore
