#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "platform/ProcessorTime.h"

namespace CertStore {

// The hub's certificate File objects.
inline constexpr uint32_t kNoFile = 0;
inline constexpr uint32_t kOperationalFile = 1;
inline constexpr uint32_t kCsrFile = 2;
inline constexpr uint32_t kIssuer1File = 3;
inline constexpr uint32_t kIssuer2File = 4;

inline constexpr size_t kMaxFileSize = 65536;

// The start position that appends (ASHRAE 135 clause 14.2).
inline constexpr int32_t kAppend = -1;

// Why a change was not staged. The values are BACnet error codes; `none` leaves the choice to the stack.
enum class StageError : uint32_t { none = 0, invalidFileStartPosition = 11, valueOutOfRange = 37, fileFull = 128 };

// Which file on disk stands behind each File object. An empty path reads as no file.
struct FileMap {
  std::map<uint32_t, std::string> files;
  std::map<uint32_t, uint32_t> fallbackFiles;  // the File to show while one has no file of its own
  uint32_t operationalFile = kOperationalFile;
  std::vector<uint32_t> issuerFiles;
  std::string keyPath;
  std::string pendingKeyPath;
  std::string subjectAltName;  // for requests made over BACnet; empty when the hub URI is unusable
  uint32_t csrFile = kCsrFile;
  std::string journalPath;
  std::string commitLockPath;
  // How long a commit waits for another process's to finish. The hub waits for none: its main loop must not stop.
  std::chrono::milliseconds commitLockWait{0};
};

FileMap BuildCertFileMap(const CertLayout::HubCertPaths& paths);

struct StagedFile {
  std::string content;
  int64_t modified = 0;  // seconds since 1970, UTC
};

// Where the stage reads the time.
struct StageClocks {
  std::function<std::chrono::steady_clock::time_point()> steady = std::chrono::steady_clock::now;
  std::function<std::chrono::system_clock::time_point()> wall = std::chrono::system_clock::now;
  std::function<std::chrono::microseconds()> processor = ThreadProcessorTime;
};

// The certificate File objects as the hub would use them: the installed files, overlaid with a change that is still
// only in memory. It never writes a file and caches none, so one replaced by hand is seen at once.
class Stage {
 public:
  explicit Stage(StageClocks clocks = {}) : clocks_(std::move(clocks)) {}

  // Also drops whatever is staged.
  void SetFileMap(FileMap map);
  const FileMap& Map() const { return map_; }

  // Empty for a File that is not in the map.
  std::string InstalledPath(uint32_t file) const;

  // The installed path, or that of the fallback File while nothing exists there.
  std::string EffectivePath(uint32_t file) const;

  bool ReadFileContent(uint32_t file, std::string& content) const;
  std::string ReadFileText(uint32_t file) const;  // empty when it cannot be read
  // Whether that content is staged, not read from the folder.
  bool ReadsStaged(uint32_t file) const;
  bool FileStats(uint32_t file, int32_t& size, uint64_t& modified) const;

  bool StageWrite(uint32_t file, int32_t start, std::string_view data, int32_t& actualStart, StageError& error);
  bool StageFileSize(uint32_t file, uint32_t size, StageError& error);
  bool StageWholeFile(uint32_t file, std::string_view content, StageError& error);

  bool HasStagedChanges() const { return !staged_.empty(); }
  const std::map<uint32_t, StagedFile>& StagedFiles() const { return staged_; }
  void DiscardStage();

  // Whether the staged certificate is for the pending key, which the commit must then move into place.
  bool PendingKeySwap() const { return pendingKeySwap_; }
  void SetPendingKeySwap(bool swap) { pendingKeySwap_ = swap; }

  // Drops a change that nobody has touched for `timeout`. True when it did.
  bool ExpireStage(std::chrono::seconds timeout);
  void TouchStage();
  bool StageWasExpired() const { return droppedForInactivity_; }
  std::chrono::microseconds ProcessorTimeNow() const { return clocks_.processor(); }
  void ClearExpiredFlag() { droppedForInactivity_ = false; }

 private:
  uint32_t FallbackFile(uint32_t file) const;

  StageClocks clocks_;
  FileMap map_;
  std::map<uint32_t, StagedFile> staged_;
  bool pendingKeySwap_ = false;
  std::chrono::steady_clock::time_point lastActivity_;
  bool droppedForInactivity_ = false;
};

}  // namespace CertStore
