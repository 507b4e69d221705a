#include <cstdio>
#include <cstdlib>

#include "hub/app/HubContext.h"
#include "hub/app/RunHub.h"
#include "hub/app/Service.h"
#include "platform/Process.h"
#include "platform/Terminal.h"

int main(int argc, char** argv) {
  PrepareProcess();
  const CommandLine options({argv + (argc > 0), argv + argc});
  if (!options.CheckKnownOptions()) return EXIT_FAILURE;
  if (const std::optional<int> exitCode = ServiceCommands(options)) return *exitCode;

  HubContext hub(options);
  const int exitCode = RunAsServiceOrConsole(hub.commandLine, [&] { return RunHub(hub); });
  if (hub.stopWasStuck) {
    // Destructors and exit handlers would pull the libraries away from under the thread that is still running.
    std::fflush(nullptr);
    RestoreTerminal();
    std::_Exit(exitCode);
  }
  return exitCode;
}
