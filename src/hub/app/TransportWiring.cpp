#include "hub/app/TransportWiring.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/app/OwnNames.h"
#include "hub/http/HeadScreen.h"
#include "hub/sc_transport/ScTls.h"
#include "hub/sc_transport/TlsKeyLog.h"

namespace {

constexpr std::chrono::seconds kConnectRequestWait{10};
constexpr uint64_t kLowestSocketCap = 64;

// A full hub still needs sockets: to tell a newcomer so, and for a device that returns before its old one is gone.
constexpr uint64_t kSpareSockets = 16;

// The library writes a line for each head that the server hands it and for some refused TLS handshakes, so peers
// drive most of its lines. A kind, told by the function that the library names first and by the level, is written in
// full a few times and is then limited as any line a peer drives.
class LibraryLineKinds {
 public:
  // The kind's number once it is limited; nothing while it is still written freely.
  std::optional<uint64_t> Note(std::string_view text, LogLevel level) {
    const std::string_view name = text.substr(0, std::min(text.find(':'), kLongestKind));
    auto kind = std::find_if(kinds_.begin(), kinds_.end(),
                             [&](const Kind& known) { return known.name == name && known.level == level; });
    if (kind == kinds_.end() && kinds_.size() < kKinds) kind = kinds_.insert(kinds_.end(), {std::string(name), level});
    if (kind != kinds_.end() && kind->written < kWrittenFreely) {
      ++kind->written;
      return std::nullopt;
    }
    return static_cast<uint64_t>(kind - kinds_.begin());
  }

  std::mutex mutex;

 private:
  struct Kind {
    std::string name;
    LogLevel level;
    unsigned written = 0;
  };

  static constexpr size_t kLongestKind = 48;
  static constexpr unsigned kWrittenFreely = 4;
  // Kinds past these share one.
  static constexpr size_t kKinds = 64;

  std::vector<Kind> kinds_;
};

LibraryLineKinds& TheLibraryLineKinds() {
  static LibraryLineKinds kinds;
  return kinds;
}

// libwebsockets 4.1.6 writes the first, the second as an error, each time it is handed the octets of a head that the
// hub has already taken from the socket, as it is for every web request that comes without TLS: they tell of the
// library's own working, not of a fault, and would put an error in the log for each request. The second comes when the
// hub's own TLS set-up refused the certificate folder, whose line has said why and the next one says what follows. The
// last two come, for the listener and for each dial to another hub, when the issuer file holds no CA that TLS can
// load: the hub's own diagnostics name the file and what to put there, and one that it may not read is refused before
// the library sees it.
constexpr std::string_view kLibraryChatter[] = {
    "adopt_socket_readbuf: calling service", "lws_create_vhost: lws_context_init_server_ssl failed",
    "lws_tls_server_vhost_backend_init: SSL_CTX_load_verify_locations unhappy",
    "Unable to load SSL Client certs file from "};

// The library quotes what peers send, so its lines count as outside text.
void LwsLogBridge(int level, const char* line) {
  static constexpr char kLine[] = "lws: %s";
  std::string_view text = line ? line : "";
  text = text.substr(0, text.find_last_not_of("\r\n") + 1);
  if (text.empty()) return;
  if (std::any_of(std::begin(kLibraryChatter), std::end(kLibraryChatter),
                  [&](std::string_view chatter) { return text.starts_with(chatter); })) {
    return;
  }
  // Its verdict on a dialled hub's certificate, which the hub's line of the failed dial gives with the names in it.
  if (text.starts_with("SSL error: ") && text.find("(preverify_ok=0;") != std::string_view::npos) return;
  const LogLevel hubLevel = level & LLL_ERR ? LogLevel::error : level & LLL_WARN ? LogLevel::warning : LogLevel::info;
  LibraryLineKinds& kinds = TheLibraryLineKinds();
  std::optional<uint64_t> kind;
  {
    const std::lock_guard lock(kinds.mutex);
    kind = kinds.Note(text, hubLevel);
  }
  if (!kind) {
    Log(hubLevel, kLine, LogSafeText(text).c_str());
    return;
  }
  LogFromPeerAs({&kinds, *kind, kLine}, nullptr, hubLevel, kLine, LogSafeText(text).c_str());
}

ScTlsFiles TlsFilesOf(const HubContext& hub) {
  const CertLayout::HubCertPaths& paths = hub.certificates.Paths();
  const std::string layout = paths.kind == CertLayout::LayoutKind::cari ? "" : CertLayout::KindName(paths);
  return {hub.certificates.TrustedIssuersPath(),
          paths.opr,
          paths.key,
          paths.issuerCrl,
          HubOptions(hub.settings),
          layout,
          DefaultHubUri(hub.settings)};
}

void NameTlsFiles(HubContext& hub) { hub.transport.Configure(TlsFilesOf(hub), kHubSubprotocol); }

// A device's upgrade request meets the same screen as the web server's requests: the library's reader of heads is the
// same, and fails in the same ways.
LwsContext::HeadVerdict ScreenUpgradeRequest(std::string_view head, const std::string&) {
  QVRSc::HeadScreening screening = QVRSc::ScreenRequestHead(head, QVRSc::OfferedUpgrade::taken);
  return QVRSc::VerdictOf(std::move(screening));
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
  // Its notices tell of its own working (its version, its event library, each context it makes, each client
  // certificate's name, again at every reload), which the hub's own lines tell better: only its warnings and errors
  // tell an operator something.
  lws_set_log_level(LLL_ERR | LLL_WARN, LwsLogBridge);

  const EffectiveSettings& settings = hub.settings;
  NameTlsFiles(hub);
  hub.transport.SetRateLimits(settings.rateLimit, settings.rateLimitTotal);
  hub.transport.SetConnectionLimits(kConnectRequestWait,
                                    std::max(kLowestSocketCap, settings.maxHubConnections + kSpareSockets));
  hub.stackGlue.SetLogMessages(settings.logMessages);

  hub.tlsReloader.WatchRevocationList(hub.certificates.Paths().issuerCrl, std::chrono::steady_clock::now());
  hub.certificates.OnTlsReloadWanted([&hub] { hub.tlsReloader.RequestReload(); });
  hub.transport.SetFilesCheck(std::bind_front(&HubCertificates::ReadyForTls, &hub.certificates));
  hub.transport.OnListenerTlsSetUp([&hub] { hub.certificates.RecordServedFiles(std::chrono::system_clock::now()); });
  // A new key being made holds the folder's lock while it saves: TLS waits the moment for it, in later passes, rather
  // than give up for half a minute as though another program were saving.
  const auto keyBeingSaved = [&hub] { return hub.certificates.MakingKeyRequest(); };
  hub.transport.SetFilesBeingSaved(keyBeingSaved);
  hub.tlsReloader.WaitWhile(keyBeingSaved);
  hub.transport.SetHeadScreen(&ScreenUpgradeRequest);
}

bool ReloadTransportTls(HubContext& hub) {
  NameTlsFiles(hub);  // The first certificate installed turns the trusted issuers from one file into the bundle.
  if (hub.transport.ReloadTls()) {
    hub.tlsReloadRefusal.clear();
    return true;
  }
  // The install's checks passed on what TLS then refused, such as a signature that OpenSSL holds too weak: the page
  // that installed the files says why, as the console does.
  std::string reason;
  PrecheckCertificates(TlsFilesOf(hub), reason);
  hub.tlsReloadRefusal = reason.empty() ? "the certificate folder was being changed; the hub tries again" : reason;
  return false;
}
