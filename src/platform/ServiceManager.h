#pragma once

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

/// The system's service manager, which here is systemd.
namespace ServiceManager {

/// The program with which an operator starts and stops services.
inline constexpr char kControlProgram[] = "systemctl";

/// A service that starts with the system, works in its program's folder and is restarted when it fails. It runs as
/// `user` in a sandbox where it may write only to `writableFolders` and reads the rest of the system.
struct Registration {
  std::string name;
  std::string displayName;
  std::string description;
  std::string program;
  std::vector<std::string> arguments;
  std::chrono::seconds restartDelay;
  std::chrono::seconds stopTimeout;
  std::string user;
  std::vector<std::string> writableFolders;
  /// Files the service reads, such as its configuration: they decide whether home folders may be hidden.
  std::vector<std::string> readFiles;
  bool bindsPrivilegedPort = false;
};

// For the installer.

/// Fails when the system's services are not run by the manager (its control program is missing or cannot reach it).
std::error_code CheckRunning();

/// Fails when this user may not change the manager's services.
std::error_code CheckMayChange();

/// The folder where units are written.
std::string UnitFolder();

/// Creates a system user with a group of the same name, no home and no login, unless it is there already.
std::error_code CreateSystemUser(const std::string& user, const std::string& comment);

/// Creates the folder when it is missing and gives it, with everything in it, to `user` and its group. Links are
/// changed themselves and never followed.
std::error_code HandOverFolder(const std::string& folder, const std::string& user);

/// Fails with `permission_denied` when `user`, or a new user with no groups when there is no such user yet, could
/// not access the path as `access(2)` asks (R_OK, X_OK ...). Only root can find that out; for anyone else it passes.
std::error_code CheckUserMayAccess(const std::string& user, const std::string& path, int mode);

/// Lets `group` read the file, and no member of it write it.
std::error_code LetGroupRead(const std::string& file, const std::string& group);

/// Fails with `invalid_argument` when a path or an argument cannot be written into a unit.
std::error_code CheckFits(const Registration& service);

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
