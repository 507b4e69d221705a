/*
 * Builds the web interface from the hub's live state and starts the HTTP server that shows it.
 * StartWebServer first creates hub.web, then completes the feedback settings, then collects the
 * server settings, and last starts the server; the middle steps need hub.web to exist. Most data
 * is handed over as hooks that hold a reference to the HubContext, so the hub must outlive the web
 * interface and the server. A server that fails to start is only logged.
 */
#include "hub/app/WebWiring.h"

#include "common/Console.h"
#include "common/Log.h"
#include "common/Product.h"
#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/app/OwnNames.h"
#include "hub/app/Service.h"
#include "hub/app/StackAdapter.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/portal/WebInterface.h"
#include "hub/portal/about/AboutData.h"
#include "hub/portal/status/StatusAnswers.h"
#include "hub/sc_transport/TlsKeyLog.h"
#include "platform/NetworkAdapters.h"
#include "platform/Process.h"
#include "platform/net/HostLookup.h"

namespace {

HubIdentity IdentityOf(const EffectiveSettings& settings) {
  return {.productName = kProgramDisplayName,
          .version = kProgramVersion,
          .stackVersion = StackAdapter::VersionText(),
          .commonVersion = kCommonHelperVersion,
          .deviceName = settings.deviceName,
          .deviceInstance = settings.deviceInstance,
          .buildDate = BuildDate()};
}

// Gathers the state afresh at each call, so the status data and the about data show the hub as it
// is when asked, not as it was at startup.
HubSnapshot TakeSnapshot(const HubContext& hub) {
  const EffectiveSettings& settings = hub.settings;
  // The steady clock keeps the uptime right when the computer's clock is set. The division below
  // drops the fraction: after 59.9 seconds the snapshot says 59.
  const auto uptime = std::chrono::steady_clock::now() - hub.hubStartTime;
  return {.identity = IdentityOf(settings),
          .now = std::chrono::system_clock::now(),
          .uptimeSeconds = static_cast<uint64_t>(uptime / std::chrono::seconds(1)),
          .certPaths = hub.certificates.Paths(),
          .certDir = settings.certDir,
          .hubOptions = HubOptions(settings),
          .stagedChanges = hub.certificates.Stage().HasStagedChanges(),
          .servedFilesDigest = hub.certificates.Served().digest,
          .servedSince = hub.certificates.Served().since,
          .revocation = hub.tlsReloader.RevocationLists(),
          .unreadRevocationLists = hub.tlsReloader.UnreadRevocationLists(),
          .listening = hub.transport.IsListening(),
          .listenUri = hub.transport.ListenUri(),
          .listenFailure = hub.transport.ListenFailure(),
          .hubUri = DefaultHubUri(settings),
          .adapters = ListIPv4Adapters(),
          .connectorUri = settings.hubUri,
          .connectorRefusal = hub.transport.ConnectRefusal(),
          .networkPortInstance = kScNetworkPort,
          .connectionsMax = settings.maxHubConnections,
          .stats = hub.transport.GetStats(),
          .devices = hub.transport.GetPeers(),
          .keyLogOn = TlsKeyLogIsOn(),
          .keyLogPath = TlsKeyLogPath(),
          .keyPasswordSettingWrong = ConfiguredKeyPasswordIsWrong() && HubKeyPassword() != nullptr,
          .dccPasswordSet = !settings.dccPassword.empty(),
          .httpsOn = settings.httpTls,
          .update = hub.updateChecker.GetStatus()};
}

// Gives one name per connected peer in the list's order, repeats included: three devices with
// certificates from one issuer give that name three times. The list pointer must not be null.
std::vector<std::string> ConnectedIssuers(const ScPeerList& peers) {
  std::vector<std::string> issuers;
  for (const ScPeerInfo& peer : *peers) issuers.push_back(peer.certificateIssuerName);
  return issuers;
}

// The lambdas and bound hooks are run when the portal asks, so certificate paths, connected
// issuers and the last TLS refusal are current. The plain values, such as the device name and
// scPort, are fixed when this is built. A passed-over adapter is optional; without one both of its
// texts are empty.
CertPortal::Config PortalConfig(HubContext& hub) {
  return {.hubCertPaths = [&hub] { return hub.certificates.Paths(); },
          .hubUris = [&hub] { return HubUris(DefaultHubUri(hub.settings), hub.settings.scPort); },
          .connectedDevicesJson = {},  // the web interface's, which keeps what it wrote of each device
          .keyPassword = HubKeyPassword,
          .installResponse = std::bind_front(&HubCertificates::InstallResponseHook, &hub.certificates),
          .checkResponse = std::bind_front(&HubCertificates::CheckResponseHook, &hub.certificates),
          .connectedIssuers = [&hub] { return ConnectedIssuers(hub.transport.GetPeers()); },
          .tlsRefusal = [&hub] { return hub.tlsReloadRefusal; },
          .productName = kProgramDisplayName,
          .version = kProgramVersion,
          .stackVersion = StackAdapter::VersionText(),
          .deviceName = hub.settings.deviceName,
          .deviceInstance = hub.settings.deviceInstance,
          .scPort = hub.settings.scPort,
          .passedOverAdapter = hub.settings.passedOverAdapter ? hub.settings.passedOverAdapter->setting : "",
          .passedOverAdapterReason = hub.settings.passedOverAdapter ? hub.settings.passedOverAdapter->reason : "",
          .hubOptions = HubOptions(hub.settings)};
}

// Takes the settings that ConfigureFeedback stored, adds the two hooks and stores them again, so
// the service address and signing key are kept. ConfigureFeedback must therefore have run first.
// The diagnostics hook reads hub.web, which must have a value by the time it is called.
void AddAboutHooks(HubContext& hub) {
  FeedbackSettings feedback = hub.feedbackSender.GetSettings();
  feedback.diagnosticsText = [&hub] { return VersionReportText(hub.web->CurrentHealth()); };
  feedback.aboutJson = [&hub] { return AboutJson(TakeSnapshot(hub)); };
  hub.feedbackSender.Configure(std::move(feedback));
}

QVRSc::HttpServerSettings ServerSettings(HubContext& hub) {
  const EffectiveSettings& settings = hub.settings;
  QVRSc::HttpServerSettings server;
  server.port = settings.httpPort;
  server.bindAddress = settings.httpBind;
  server.rateLimit = settings.httpRateLimit;
  server.rateLimitTotal = settings.httpRateLimitTotal;
  server.scPort = settings.scPort;
  if (settings.httpTls) {
    const CertLayout::HubCertPaths& paths = hub.certificates.Paths();
    // Each path falls back on its own: with neither set, the web page uses the hub's own
    // certificate and key; with only httpTlsCert set, the key is still paths.key.
    server.tlsCertPath = settings.httpTlsCert.empty() ? paths.opr : settings.httpTlsCert;
    server.tlsKeyPath = settings.httpTlsKey.empty() ? paths.key : settings.httpTlsKey;
    // HubKeyPassword can return null, and then the server's password is left at its default.
    if (const char* password = HubKeyPassword()) server.tlsKeyPassword = password;
    server.tlsIssuersPath = hub.certificates.TrustedIssuersPath();
  }
  server.uploadToken = settings.uploadToken;
  server.uploadSlotPath = std::bind_front(&HubCertificates::UploadSlotPath, &hub.certificates);
  server.stageUpload = std::bind_front(&HubCertificates::StageUploadHook, &hub.certificates);
  // Needs hub.web to have a value already; the web interface adds its own hooks to the settings
  // filled in above.
  hub.web->InstallHooks(server);
  return server;
}

void AnnounceStatusPage(const EffectiveSettings& settings) {
  const std::string url = (settings.httpTls ? "https://" : "http://") + StatusPageHost(settings.httpBind) + ":" +
                          std::to_string(settings.httpPort) + "/";
  Log(LogLevel::success, "status page: %s - health checklist, connected devices and traffic", url.c_str());
  Log(LogLevel::info,
      "hub certificate page: %ssetup - gets this hub's certificate signed and installed, shows every field, and says "
      "why a connection failed",
      url.c_str());
  // A browser is opened only for someone sitting at a console; in service mode or with redirected
  // output the log lines are all there is.
  if (!IsInteractiveConsole() || IsServiceMode()) return;

  std::string error;
  if (OpenInBrowser(url, error)) {
    Log(LogLevel::info, "opened the status page in your web browser");
  } else {
    Log(LogLevel::info, "did not open a web browser (%s); open %s yourself", error.c_str(), url.c_str());
  }
}

}  // namespace

void StartWebServer(HubContext& hub) {
  hub.web.emplace(WebInterface::Sources{
      .takeSnapshot = [&hub] { return TakeSnapshot(hub); },
      .devices = [&hub] { return hub.transport.GetPeers(); },
      .portal = PortalConfig(hub),
      .allowedHosts = AllowedHostNames(hub.settings, hub.certificates.Paths().opr),
      .stage = hub.certificates.Stage(),
      .updates = hub.updateChecker,
      .feedback = hub.feedbackSender,
  });
  // Its name server may take many seconds to answer, or never answer.
  hub.web->AllowHostNameWhenFound(HostLookup::StartCanonicalName(ComputerHostName()));
  // Stands between creating hub.web, which its hooks use, and starting the server, so that the
  // hooks are in place before the first request arrives.
  AddAboutHooks(hub);

  if (hub.httpServer.Start(ServerSettings(hub))) {
    AnnounceStatusPage(hub.settings);
  } else {
    // Lists the web settings that came from the configuration file, as the likely places to look.
    // If http-port and http-tls have a recorded place, the text is "http-port at ..., http-tls at
    // ..."; if none has, it stays empty and the warning ends without that part.
    std::string given;
    for (const char* key : {"http-port", "http-bind", "http-tls", "http-tls-cert", "http-tls-key"}) {
      const auto place = hub.settings.filePlaces.find(key);
      if (place != hub.settings.filePlaces.end())
        given += Format("%s%s at %s", given.empty() ? "" : ", ", key, place->second.c_str());
    }
    Log(LogLevel::warning, "the web page is not available this run (the HTTP server did not start)%s%s",
        given.empty() ? "" : "; set in the configuration file: ", given.c_str());
  }
}
