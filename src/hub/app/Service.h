#pragma once

#include <functional>
#include <optional>

class CommandLine;

/// Carries out --install-service or --uninstall-service and gives the exit code; nothing when neither is asked for.
std::optional<int> ServiceCommands(const CommandLine& options);

/// Runs the hub's body, under the service manager when --service is given, and gives the exit code. A service works
/// in the folder of its configuration file, so --config is made absolute in `options` first.
int RunAsServiceOrConsole(CommandLine& options, const std::function<int()>& hubBody);

/// Whether a signal or the service manager has asked the hub to stop.
bool StopRequested();

bool IsServiceMode();
