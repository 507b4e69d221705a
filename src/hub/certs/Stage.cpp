/*
 * Holds certificate changes in memory over the installed files, so that a set can be read back as
 * a whole before anything reaches the disk. A read takes the staged copy first, then the fallback
 * File's content while the File's own path holds nothing, then the installed file. Partial writes
 * and size changes start from that same view and end in StageWholeFile, which replaces the File's
 * staged copy and restarts the inactivity timer that ExpireStage tests.
 */
#include "hub/certs/Stage.h"

#include <limits>

#include "platform/FileReading.h"
#include "platform/Files.h"

namespace CertStore {
namespace {

constexpr int32_t kUnknownSize = -1;

bool Refuse(StageError& error, StageError reason) {
  error = reason;
  return false;
}

}  // namespace

FileMap BuildCertFileMap(const CertLayout::HubCertPaths& paths) {
  FileMap map;
  map.files = {{kOperationalFile, paths.opr},
               {kCsrFile, paths.csr},
               {kIssuer1File, paths.issuer1},
               {kIssuer2File, paths.issuer2}};
  map.fallbackFiles = {{kIssuer2File, kIssuer1File}};
  map.issuerFiles = {kIssuer1File, kIssuer2File};
  map.keyPath = paths.key;
  map.pendingKeyPath = paths.pendingKey;
  map.journalPath = paths.commitJournal;
  map.commitLockPath = paths.commitLock;
  return map;
}

void Stage::SetFileMap(FileMap map) {
  map_ = std::move(map);
  staged_.clear();
}

std::string Stage::InstalledPath(uint32_t file) const {
  const auto entry = map_.files.find(file);
  return entry == map_.files.end() ? std::string() : entry->second;
}

// Gives kNoFile where the File's own path stands: no fallback is set, the path is empty, or
// something exists there. The disk is asked at each call, so the answer can change between calls.
uint32_t Stage::FallbackFile(uint32_t file) const {
  const auto fallback = map_.fallbackFiles.find(file);
  if (fallback == map_.fallbackFiles.end()) return kNoFile;
  const std::string path = InstalledPath(file);
  return path.empty() || PathExists(path) ? kNoFile : fallback->second;
}

std::string Stage::EffectivePath(uint32_t file) const {
  const uint32_t fallback = FallbackFile(file);
  return InstalledPath(fallback == kNoFile ? file : fallback);
}

bool Stage::ReadFileContent(uint32_t file, std::string& content) const {
  if (const auto staged = staged_.find(file); staged != staged_.end()) {
    content = staged->second.content;
    return true;
  }
  // The recursion lets a staged fallback show through: with File 3 staged and nothing at File 4's
  // path, File 4 reads as the staged File 3. The fallbacks must form no cycle, or this would not
  // end.
  if (const uint32_t fallback = FallbackFile(file); fallback != kNoFile) return ReadFileContent(fallback, content);
  return ReadWholeFile(InstalledPath(file), content);
}

bool Stage::ReadsStaged(uint32_t file) const {
  if (staged_.contains(file)) return true;
  const uint32_t fallback = FallbackFile(file);
  return fallback != kNoFile && ReadsStaged(fallback);
}

std::string Stage::ReadFileText(uint32_t file) const {
  std::string content;
  return ReadFileContent(file, content) ? content : std::string();
}

bool Stage::FileStats(uint32_t file, int32_t& size, uint64_t& modified) const {
  if (const auto staged = staged_.find(file); staged != staged_.end()) {
    size = static_cast<int32_t>(staged->second.content.size());
    modified = static_cast<uint64_t>(staged->second.modified);
    return true;
  }
  if (const uint32_t fallback = FallbackFile(file); fallback != kNoFile) return FileStats(fallback, size, modified);

  const std::optional<FileStatus> status = ReadFileStatus(InstalledPath(file));
  if (!status) return false;
  // A size that is missing or does not fit in 32 bits is reported as -1, and the call still
  // succeeds.
  const bool sizeKnown = status->size && *status->size <= std::numeric_limits<int32_t>::max();
  size = sizeKnown ? static_cast<int32_t>(*status->size) : kUnknownSize;
  modified = static_cast<uint64_t>(status->modified);
  return true;
}

bool Stage::StageWrite(uint32_t file, int32_t start, std::string_view data, int32_t& actualStart, StageError& error) {
  if (!map_.files.contains(file) || start < kAppend) return Refuse(error, StageError::invalidFileStartPosition);
  std::string content = ReadFileText(file);
  const size_t position = start == kAppend ? content.size() : static_cast<size_t>(start);
  if (position > content.size()) return Refuse(error, StageError::invalidFileStartPosition);
  // Position 65000 with 600 bytes would end at 65600, over the 65536 allowed.
  if (position + data.size() > kMaxFileSize) return Refuse(error, StageError::fileFull);

  // Overwrites in place and extends past the end: 5 bytes at position 8 of 10 give 13. The earlier
  // check that the position is within the content rules out a gap.
  content.replace(position, data.size(), data);
  actualStart = static_cast<int32_t>(position);
  return StageWholeFile(file, content, error);
}

bool Stage::StageFileSize(uint32_t file, uint32_t size, StageError& error) {
  if (size > kMaxFileSize) return Refuse(error, StageError::valueOutOfRange);
  std::string content = ReadFileText(file);
  // Growth fills with zero bytes; a smaller size cuts the end off.
  content.resize(size);
  return StageWholeFile(file, content, error);
}

bool Stage::StageWholeFile(uint32_t file, std::string_view content, StageError& error) {
  if (!map_.files.contains(file)) return Refuse(error, StageError::none);
  if (content.size() > kMaxFileSize) return Refuse(error, StageError::fileFull);
  staged_[file] = {std::string(content), std::chrono::system_clock::to_time_t(clocks_.wall())};
  TouchStage();
  return true;
}

void Stage::DiscardStage() {
  staged_.clear();
  pendingKeySwap_ = false;
}

bool Stage::ExpireStage(std::chrono::seconds timeout) {
  // Measured on the steady clock, so setting the computer's time neither drops a change early nor
  // keeps it longer.
  if (!HasStagedChanges() || clocks_.steady() - lastActivity_ < timeout) return false;
  DiscardStage();
  droppedForInactivity_ = true;
  return true;
}

void Stage::TouchStage() {
  if (HasStagedChanges()) lastActivity_ = clocks_.steady();
}

}  // namespace CertStore
