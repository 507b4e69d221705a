#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

/// Why a file was not read.
enum class ReadFailure { none, absent, notRegular, tooLarge, unreadable };

/// Says why, as in "\"<path>\" is not a regular file".
std::string ReadFailureText(ReadFailure failure, const std::string& path);

/// Replaces `content` with the octets of a regular file, also one reached through a link, of at most `limit` octets;
/// `content` stays untouched otherwise. Anything else is refused before a read: a FIFO or a terminal would wait for a
/// writer, a device such as /dev/zero never ends, and a folder cannot be read.
ReadFailure ReadRegularFile(const std::string& path, std::string& content, uint64_t limit = UINT64_MAX);

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

/// Opens a regular file, also through a link, for reading, without waiting on what is not one. Null, with `failure`
/// set, otherwise.
FilePtr OpenRegularFile(const std::string& path, ReadFailure& failure);

/// The same for appending, creating the file when there is none.
FilePtr OpenRegularFileToAppend(const std::string& path, ReadFailure& failure);

/// `ReadRegularFile` without a limit: false when it failed.
bool ReadWholeFile(const std::string& path, std::string& content);

/// The octets of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

/// "<size>@<modification time>", which differs whenever the file has changed; empty when there is no such file.
std::string FileStamp(const std::string& path);

/// Like `FileStamp`, with the time in nanoseconds: it also tells two writes within one second apart.
std::string FileChangeStamp(const std::string& path);

/// Whether the file is there and not empty.
bool FileHasContent(const std::string& path);

/// Whether `ReadRegularFile` would take the file: true also through a link, false for a folder, a FIFO or a device.
bool IsRegularFile(const std::string& path);

/// Whether standard output or standard error already writes into this file, as "/dev/stdout" or a shell's "> file"
/// would have it.
bool IsStandardOutputFile(const std::string& path);

/// Whether users other than the file's owner may read it: everyone, or a group other than one user's private group.
/// False when that cannot be found out.
bool IsReadableByOthers(const std::string& path);

/// Why this process may not read a file that is there: the permissions, not a fault of the file.
struct ReadDenial {
  std::string user;          ///< whom this process runs as
  std::string owner;         ///< "root:root"; empty when a folder above the file is what this user may not enter
  unsigned mode = 0;         ///< the file's permission bits, 0 to 0777
  bool ownedByUser = false;  ///< the file belongs to `user`, who may change its mode without sudo
};

/// None when the file can be opened for reading, is not there, or is refused for another reason.
std::optional<ReadDenial> FindReadDenial(const std::string& path);
