#include "hub/app/TransportWiring.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/app/OwnNames.h"
#include "hub/http/HeadScreen.h"
#include "hub/sc_transport/TlsKeyLog.h"
#include "stack/encoding/RepeatedLogLines.h"

namespace {

constexpr std::chrono::seconds kConnectRequestWait{10};
constexpr uint64_t kLowestSocketCap = 64;

// A full hub still needs sockets: to tell a newcomer so, and for a device that returns before its old one is gone.
constexpr uint64_t kSpareSockets = 16;

void WriteLibraryLineCount(const char* text) {
  std::string_view count = text;
  Log(LogLevel::info, "%.*s", static_cast<int>(count.find_last_not_of('\n') + 1), text);
}

// The library writes a line for each head that the server hands it and for some refused TLS handshakes, so peers
// drive most of its lines. Each kind, told by the function that the library names first, is written in full a few
// times (so that each context's start-up lines all show), then once a minute with a count of the rest.
class LibraryLogLines {
 public:
  using Lines = QVRBACnetStack::RepeatedLogLines;

  // False when the line is held back.
  bool Admit(std::string_view text, std::chrono::steady_clock::time_point now) {
    const std::string_view name = text.substr(0, std::min(text.find(':'), kLongestKind));
    auto kind = std::find_if(kinds_.begin(), kinds_.end(), [name](const Kind& known) { return known.name == name; });
    if (kind == kinds_.end() && kinds_.size() < kKinds) kind = kinds_.insert(kinds_.end(), {std::string(name), 0});
    if (kind != kinds_.end() && kind->written < kWrittenFreely) {
      ++kind->written;
      return true;
    }
    Lines::Place* place = lines_.Admit(kSource, static_cast<unsigned>(kind - kinds_.begin()), now);
    if (place) Lines::KeepLead(*place, "lws: " + LogSafeText(name) + ": ");
    return place != nullptr;
  }

  void WriteCountsDue(std::chrono::steady_clock::time_point now) { lines_.WriteCountsDue(now); }

  std::mutex mutex;

 private:
  struct Kind {
    std::string name;
    unsigned written;
  };

  static constexpr const char* kSource = "lws";
  static constexpr size_t kLongestKind = 48;
  static constexpr unsigned kWrittenFreely = 4;
  // Kinds past these share one count.
  static constexpr size_t kKinds = 64;

  std::vector<Kind> kinds_;
  Lines lines_{WriteLibraryLineCount};
};

LibraryLogLines& TheLibraryLogLines() {
  static LibraryLogLines lines;
  return lines;
}

// The library quotes what peers send, so its lines count as outside text.
void LwsLogBridge(int level, const char* line) {
  std::string_view text = line ? line : "";
  text = text.substr(0, text.find_last_not_of("\r\n") + 1);
  if (text.empty()) return;
  const LogLevel hubLevel = level & LLL_ERR ? LogLevel::error : level & LLL_WARN ? LogLevel::warning : LogLevel::info;
  LibraryLogLines& limit = TheLibraryLogLines();
  const std::lock_guard lock(limit.mutex);
  if (!limit.Admit(text, std::chrono::steady_clock::now())) return;
  Log(hubLevel, "lws: %s", LogSafeText(text).c_str());
}

void NameTlsFiles(HubContext& hub) {
  const CertLayout::HubCertPaths& paths = hub.certificates.Paths();
  hub.transport.Configure(
      {hub.certificates.TrustedIssuersPath(), paths.opr, paths.key, paths.issuerCrl, HubOptions(hub.settings)},
      kHubSubprotocol);
}

// A device's upgrade request meets the same screen as the web server's requests: the library's reader of heads is the
// same, and fails in the same ways.
LwsContext::HeadVerdict ScreenUpgradeRequest(std::string_view head, const std::string&) {
  QVRSc::HeadScreening screening = QVRSc::ScreenRequestHead(head, QVRSc::OfferedUpgrade::taken);
  LwsContext::HeadVerdict verdict;
  if (screening.status != 0) {
    verdict.answer = QVRSc::RefusalText(screening);
  } else {
    verdict.replaced = screening.replaced;
    verdict.replacement = std::move(screening.replacement);
  }
  return verdict;
}

}  // namespace

bool OpenKeyLogWhenAsked(const HubContext& hub) {
  const std::string path = hub.commandLine.OptionText("--sc-keylog-file");
  if (path.empty()) return true;

  if (std::string error; !OpenKeyLogFileSafely(path, error)) {
    std::fprintf(stderr, "Error: --sc-keylog-file: %s\n", error.c_str());
    return false;
  }
  Log(LogLevel::warning,
      "TLS KEY LOG ON: the session secrets of every BACnet/SC connection are written to \"%s\". Anyone with this file "
      "and a packet capture can read that traffic - use it for debugging only, then delete the file.",
      path.c_str());
  return true;
}

void ConfigureTransport(HubContext& hub) {
  lws_set_log_level(LLL_ERR | LLL_WARN | LLL_NOTICE, LwsLogBridge);

  const EffectiveSettings& settings = hub.settings;
  NameTlsFiles(hub);
  hub.transport.SetRateLimits(settings.rateLimit, settings.rateLimitTotal);
  hub.transport.SetConnectionLimits(kConnectRequestWait,
                                    std::max(kLowestSocketCap, settings.maxHubConnections + kSpareSockets));
  hub.stackGlue.SetLogMessages(settings.logMessages);

  hub.tlsReloader.WatchRevocationList(hub.certificates.Paths().issuerCrl, std::chrono::steady_clock::now());
  hub.certificates.OnTlsReloadWanted([&hub] { hub.tlsReloader.RequestReload(); });
  hub.transport.SetFilesCheck(std::bind_front(&HubCertificates::ReadyForTls, &hub.certificates));
  hub.transport.SetHeadScreen(&ScreenUpgradeRequest);
}

void WriteHeldBackLibraryLogLineCounts() {
  LibraryLogLines& limit = TheLibraryLogLines();
  const std::lock_guard lock(limit.mutex);
  limit.WriteCountsDue(std::chrono::steady_clock::now());
}

bool ReloadTransportTls(HubContext& hub) {
  NameTlsFiles(hub);  // The first certificate installed turns the trusted issuers from one file into the bundle.
  return hub.transport.ReloadTls();
}
