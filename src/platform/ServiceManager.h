#pragma once

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

/// The system's service manager, which here is systemd.
namespace ServiceManager {

/// The program with which an operator starts and stops services.
inline constexpr char kControlProgram[] = "systemctl";

/// A service that starts with the system, works in its program's folder and is restarted when it fails.
struct Registration {
  std::string name;
  std::string displayName;
  std::string description;
  std::string program;
  std::vector<std::string> arguments;
  std::chrono::seconds restartDelay;
  std::chrono::seconds stopTimeout;
};

// For the installer.

/// Checks that the manager is running and that this user may change its services.
std::error_code Open();

/// Fails with `file_exists` when the service is already installed.
std::error_code Create(const Registration& service);

std::error_code Find(const std::string& name);

/// Waits no longer than the service's stop timeout.
void StopAndWait(const std::string& name);

std::error_code Delete(const std::string& name);

// For the running service. The manager learns of the stop, and of a failure, from the process's exit code.

/// Fails when this process was not started by the manager.
std::error_code ConnectAsService();

void ReportRunning();

/// Safe in a signal handler.
void ReportStopPending();

}  // namespace ServiceManager
