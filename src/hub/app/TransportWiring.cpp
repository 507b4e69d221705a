#include "hub/app/TransportWiring.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstdio>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/sc_transport/TlsKeyLog.h"

namespace {

constexpr std::chrono::seconds kConnectRequestWait{10};
constexpr uint64_t kLowestSocketCap = 64;

// A full hub still needs sockets: to tell a newcomer so, and for a device that returns before its old one is gone.
constexpr uint64_t kSpareSockets = 16;

// The library quotes what peers send, so its lines count as outside text.
void LwsLogBridge(int level, const char* line) {
  std::string_view text = line ? line : "";
  text = text.substr(0, text.find_last_not_of("\r\n") + 1);
  if (text.empty()) return;
  const LogLevel hubLevel = level & LLL_ERR ? LogLevel::error : level & LLL_WARN ? LogLevel::warning : LogLevel::info;
  Log(hubLevel, "lws: %s", LogSafeText(text).c_str());
}

void NameTlsFiles(HubContext& hub) {
  const CertLayout::HubCertPaths& paths = hub.certificates.Paths();
  hub.transport.Configure({hub.certificates.TrustedIssuersPath(), paths.opr, paths.key, paths.issuerCrl},
                          kHubSubprotocol);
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
}

bool ReloadTransportTls(HubContext& hub) {
  NameTlsFiles(hub);  // The first certificate installed turns the trusted issuers from one file into the bundle.
  return hub.transport.ReloadTls();
}
