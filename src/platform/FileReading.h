#pragma once

#include <string>

/// Replaces `content` with the octets of a file. False, with `content` untouched, when the file cannot be opened or
/// read to its end, as a folder cannot.
bool ReadWholeFile(const std::string& path, std::string& content);

/// The octets of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

/// "<size>@<modification time>", which differs whenever the file has changed; empty when there is no such file.
std::string FileStamp(const std::string& path);

/// Like `FileStamp`, with the time in nanoseconds: it also tells two writes within one second apart.
std::string FileChangeStamp(const std::string& path);

/// Whether the file is there and not empty.
bool FileHasContent(const std::string& path);

/// False for a folder, and for a link, whatever it points to.
bool IsRegularFile(const std::string& path);

/// Whether users other than the file's owner may read it: everyone, or a group other than one user's private group.
/// False when that cannot be found out.
bool IsReadableByOthers(const std::string& path);
