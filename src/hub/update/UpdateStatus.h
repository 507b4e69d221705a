#pragma once

#include <string>

enum class UpdateState { off = 0, checking = 1, upToDate = 2, available = 3, failed = 4 };

// Why checking is off in a build made without the address of an update service.
inline constexpr char kNoUpdateService[] =
    "This build of the hub names no update service, so it never checks for updates.";

// What one update check found. Readers get copies.
struct UpdateStatus {
  UpdateState state = UpdateState::checking;
  std::string latestVersion;  // Exactly as the service wrote it.
  std::string downloadUrl;
  std::string fileName;
  std::string sha256;
  std::string error;       // Why the check failed, or why checking is off when no switch turned it off.
  bool reached = false;    // The service gave an HTTP answer, whatever its status.
  std::string checkedAt;   // When the check started.
  std::string checkedUrl;  // Without the cache-busting query.
  bool checking = false;   // A check is running or has been asked for.
};
