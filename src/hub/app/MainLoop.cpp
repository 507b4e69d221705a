#include <cstdio>

#include "common/ConsoleKeys.h"
#include "common/LogFile.h"
#include "hub/app/HelpText.h"
#include "hub/app/HubContext.h"
#include "hub/app/RunHub.h"
#include "hub/app/Service.h"
#include "hub/app/UpdateWiring.h"

namespace {

constexpr std::chrono::milliseconds kIdleWait{15};
constexpr float kAnalogStep = 1.1F;

/// Drives everything that is not a background thread. A pass blocks nowhere but in its final wait.
class MainLoop {
 public:
  explicit MainLoop(HubContext& hub) : hub_(hub) {}

  void Run() {
    while (running_ && !StopRequested()) RunPass();
  }

 private:
  void RunPass() {
    hub_.certificates.ExpireStage(std::chrono::seconds(hub_.settings.stageTimeoutSeconds));
    LogUpdateServiceResults(hub_);
    if (!IsServiceMode()) HandleConsoleKey();
    std::fflush(stdout);
    WaitForWork();
  }

  void HandleConsoleKey() {
    switch (QVRExampleHelper::ReadConsoleKey()) {
      case ConsoleKey::help:
        return PrintHelp();
      case ConsoleKey::quit:
        running_ = false;
        return;
      case ConsoleKey::up:
        return ChangeAnalogValue(kAnalogStep);
      case ConsoleKey::down:
        return ChangeAnalogValue(-kAnalogStep);
      default:
        return;
    }
  }

  void ChangeAnalogValue(float change) {
    hub_.analogValue += change;
    std::printf("Analog Input 1 (Bronze) = %.1f C\n", hub_.analogValue);
  }

  void WaitForWork() { hub_.pollList.SocketWait(kIdleWait, false); }

  HubContext& hub_;
  bool running_ = true;
};

/// From here on standard output costs one write for each pass, not one for each line.
void BufferStandardOutput() {
  static char buffer[65536];
  std::fflush(stdout);
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

}  // namespace

void RunMainLoop(HubContext& hub) {
  BufferStandardOutput();
  MainLoop(hub).Run();
}

void ShutDownHub(HubContext& hub) {
  hub.stopWasStuck = !StopUpdateServiceThreads(hub);
  std::puts("FYI: stopped.");
  StopLogFile();
}
