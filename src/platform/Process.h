#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

/// Makes the process fit for a long-running server: all three standard descriptors are open, as many files may be
/// open as the system allows, and no signal ends it that nobody means as a request to stop: a peer that has gone, a
/// file grown past the size limit (the write fails instead), or SIGUSR1 and SIGUSR2, which tools send to ask servers
/// for things that this one does not do.
void PrepareProcess();

/// What SIGHUP does: a terminal that closes sends it to what runs in it, whereas a service has no terminal.
enum class HangUp { stops, ignored };

/// Has SIGINT and SIGTERM call the handler, and SIGHUP too when it stops the process and was not ignored already.
void SetStopSignalHandler(void (*handler)(int), HangUp hangUp);

/// The absolute path of the running program; empty when it cannot be found.
std::string OwnProgramPath();

// A command is a program, looked up on PATH, and its arguments. No shell reads them, and the program shares no
// descriptor with this process.

/// Runs a command to its end. It counts as an I/O error when the command fails.
std::error_code RunCommand(const std::vector<std::string>& command);

/// Starts a command that may outlive this process.
std::error_code StartCommand(const std::vector<std::string>& command);

/// Asks the desktop to show a URL. False, with the reason in `error`, when it could not be asked.
bool OpenInBrowser(const std::string& url, std::string& error);

struct WindowsVersion {
  unsigned long major = 0;
  unsigned long build = 0;
  bool isWorkstation = false;
};

/// Nothing on a system that is not Windows.
inline std::optional<WindowsVersion> GetWindowsVersion() { return std::nullopt; }
