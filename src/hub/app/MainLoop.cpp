#include <cstdio>
#include <utility>

#include "common/ConsoleKeys.h"
#include "common/Log.h"
#include "common/LogFile.h"
#include "hub/app/HelpText.h"
#include "hub/app/HubContext.h"
#include "hub/app/LoopReports.h"
#include "hub/app/QuickLook.h"
#include "hub/app/RunHub.h"
#include "hub/app/Service.h"
#include "hub/app/TransportWiring.h"
#include "hub/app/UpdateWiring.h"
#include "hub/app/device/HubDevice.h"
#include "log/PeerDrivenLimit.h"
#include "platform/FileReading.h"
#include "platform/FreedMemory.h"
#include "platform/net/HostLookup.h"
#include "stack/api/BACnetStackApi.h"

namespace {

constexpr std::chrono::milliseconds kIdleWait{15};
constexpr std::chrono::seconds kTimeToStartListening{3};
constexpr std::chrono::milliseconds kTimeToCloseConnections{1000};
// A pass ticks until the received frames are handled, a destination has a backlog, the copies of broadcasts fill a
// write (see `HasTransmitBacklog`), or for this long, so that the HTTP server, the timers and the console still get
// their turn. The clock is read after every tick, since one frame may cost a millisecond or more: a request to the
// hub's own device whose answer is long to make.
constexpr std::chrono::microseconds kLongestTicking{2000};
// A long run of ticks writes what the stack has sent, and reads what has come since, this often. The answers to the
// first frames then leave, and come back, while the last are handled; without it every frame in flight gathers in each
// pass, and every destination gets one write a pass with its share of them. Frames that come for a destination while
// others wait for it leave with them in one write.
constexpr int kTicksBetweenReads = 256;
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
    TickStack();
    FinishCertificateCommands(hub_);
    hub_.certificates.ExpireStage(std::chrono::seconds(hub_.settings.stageTimeoutSeconds));
    hub_.transport.Service();
    hub_.stackGlue.PushWebSocketStatusToStack(TellStack);
    const auto now = std::chrono::steady_clock::now();
    CheckListening(now);
    hub_.tlsReloader.Service(now);
    hub_.httpServer.Service();
    LogUpdateServiceResults(hub_);
    QVRLog::WriteHeldBackLogLineCounts();
    if (!IsServiceMode()) HandleConsoleKey();
    std::fflush(stdout);
    WaitForWork();
  }

  /// A tick takes one frame. A destination with a backlog is written before more is sent to it, and writes that the
  /// last pass left over go before any tick. Each tick's time is charged to the turn of the connection whose frame it
  /// took, so that a device that pipelines costly requests gives up its turn after a millisecond of them.
  void TickStack() {
    if (hub_.transport.HasTransmitBacklog()) return;
    auto last = std::chrono::steady_clock::now();
    const auto end = last + kLongestTicking;
    for (int ticks = 1;; ++ticks) {
      BACnetStack_Tick();
      const auto now = std::chrono::steady_clock::now();
      hub_.transport.ChargeReceiveTurn(now - std::exchange(last, now));
      if (!hub_.transport.HasReceivedFrames() || hub_.transport.HasTransmitBacklog()) return;
      if (now >= end) return;
      if (ticks % kTicksBetweenReads != 0) continue;
      hub_.transport.ServiceDataPath();
      // A hub connection that opened meanwhile is known to the stack before its first frame reaches it; a close follows
      // once the frames that came before it are handled.
      hub_.stackGlue.PushWebSocketStatusToStack(TellStack);
      last = std::chrono::steady_clock::now();  // charged to no frame
    }
  }

  static bool TellStack(const ScStatusEvent& event) {
    return BACnetStack_SetBACnetSCWebSocketStatus(event.connectionString.data(), event.connectionString.size(),
                                                  static_cast<uint8_t>(event.status), event.closeCode);
  }

  void CheckListening(std::chrono::steady_clock::time_point now) {
    if (listeningChecked_ || now - hub_.hubStartTime < kTimeToStartListening) return;
    listeningChecked_ = true;
    if (hub_.transport.IsListening()) return;
    WarnNotListening(hub_.settings.certDir, hub_.transport.ListenFailure(),
                     !IsRegularFile(hub_.certificates.Paths().opr));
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
      case ConsoleKey::metrics:
        return PrintSnapshot();
      default:
        return;
    }
  }

  void ChangeAnalogValue(float change) {
    hub_.analogValue += change;
    std::printf("Analog Input 1 (Bronze) = %.1f C\n", hub_.analogValue);
  }

  void PrintSnapshot() {
    const auto uptime = std::chrono::floor<std::chrono::seconds>(std::chrono::steady_clock::now() - hub_.hubStartTime);
    PrintHealthSnapshot(hub_.transport.GetStats(), uptime, hub_.settings.maxHubConnections);
  }

  void WaitForWork() {
    const uint64_t frameCount = hub_.transport.FrameCount();
    const bool activity = std::exchange(previousFrameCount_, frameCount) != frameCount;
    // Looking at the heap, and giving back, can take some milliseconds after thousands of connections: not while
    // frames flow.
    if (!activity) freedMemory_.Service();
    const bool lookAgain = quickLook_.BeforeWait(std::chrono::steady_clock::now(), activity);
    if (hub_.transport.HasPendingWork() || hub_.httpServer.HasPendingWork()) return;
    hub_.pollList.SocketWait(activity || lookAgain ? std::chrono::milliseconds::zero() : kIdleWait, activity);
  }

  HubContext& hub_;
  bool running_ = true;
  bool listeningChecked_ = false;
  uint64_t previousFrameCount_ = 0;
  QuickLook quickLook_;
  FreedMemory freedMemory_;
};

}  // namespace

void RunMainLoop(HubContext& hub) {
  BufferStandardOutputByLine();
  MainLoop(hub).Run();
}

void ShutDownHub(HubContext& hub) {
  hub.transport.Shutdown(kTimeToCloseConnections);
  hub.httpServer.Stop();
  // A lookup thread that still waits for a name server cannot be stopped: the process ends without it.
  hub.stopWasStuck = !StopUpdateServiceThreads(hub) || HostLookup::Unfinished() != 0;
  // A key still in the making is finished, so that its files are whole and its end is logged.
  hub.certificates.WaitForKeyRequest();
  FinishCertificateCommands(hub);
  std::puts("FYI: stopped.");
  StopLogFile();
}
