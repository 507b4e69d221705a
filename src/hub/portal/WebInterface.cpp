/*
 * Joins the hub's web parts into the hooks of an HTTP server's settings, and picks the part that
 * answers a request. A request goes to the routes here, then to the page's assets, the About area
 * and the portal, and the first that returns true ends the search. The status answers, the page's
 * areas and the portal's callbacks draw on the same snapshot source and certificate checker. The
 * hooks and callbacks hold `this`, so the object must outlive the server that uses them.
 */
#include "hub/portal/WebInterface.h"

#include "hub/http/Answers.h"
#include "hub/portal/EmbeddedFiles.h"
#include "hub/portal/status/HealthChecklist.h"

using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

namespace {

// Paths are compared whole: POST /api/feedback may carry 16384 bytes, but /api/feedback/ gets the
// default of 4096.
uint64_t PostBodyLimit(const std::string& path) {
  constexpr uint64_t kFeedbackLimit = 16384;
  constexpr uint64_t kDefaultLimit = 4096;
  if (path == "/api/hub/import" || path == "/api/inspect") return QVRSc::kMaxHandlerBody;
  return path == "/api/feedback" ? kFeedbackLimit : kDefaultLimit;
}

}  // namespace

// Runs while portal_ is being initialised. The lambdas read members that the header declares
// before portal_, so these are already built whenever the portal calls.
CertPortal::Config WebInterface::PortalConfig(CertPortal::Config config) {
  config.connectedDevicesJson = [this] { return ConnectedDevicesJson(devices_(), deviceJson_); };
  config.unnamedDialledHost = [this] {
    const HubSnapshot hub = takeSnapshot_();
    const CertificateCheck& certificates = certificates_.CheckHubCertificates(hub.certPaths);
    // Without the names from the hub's certificate there is nothing to compare the dialled host
    // with, and the empty string reports none.
    return certificates.hubNames ? UnnamedDialledHost(hub.hubUri, *certificates.hubNames) : std::string();
  };
  config.servedFiles = [this] {
    const HubSnapshot hub = takeSnapshot_();
    return ServedFilesText(hub, certificates_.CheckHubCertificates(hub.certPaths));
  };
  // The path source is copied into the lambda, because `config` is gone once this function has
  // returned. Where several conditions hold, the order of the tests decides which one is reported.
  config.certificateForOtherKey = [this, hubPaths = config.hubCertPaths] {
    const CertLayout::HubCertPaths paths = hubPaths();
    // The files are sound and stay: only who may read them is wrong.
    if (AnyHubFileDenied(paths)) return std::string("unreadable");
    const CertificateCheck& certificates = certificates_.CheckHubCertificates(paths);
    if (!certificates.keyLocked.empty()) return std::string("locked key");
    // The hub's own certificate is in the file, after a CA's: the file needs only its order put right.
    if (!certificates.chainOk && certificates.hubCertificatePlace > 1) return std::string("out of order");
    // Empty also for a chain that fails for some reason other than the key, so it does not mean
    // that the certificates are in order.
    if (certificates.chainOk || !certificates.certificateForAnotherKey) return std::string();
    return std::string(certificates.requestForKey ? "new key" : "other key");
  };
  return config;
}

// Members are built in the order of the header, so page_ exists before about_ and portal_ receive
// it. The page's lambda runs in ExpandAreas, which the page's constructor does not call.
WebInterface::WebInterface(const Sources& sources)
    : takeSnapshot_(sources.takeSnapshot),
      devices_(sources.devices),
      certificates_(sources.stage),
      page_(WebUi::EmbeddedPageFiles(), sources.portal.version,
            [this] { return PageAreaFragments(CurrentHealth(), deviceRows_); }),
      about_(page_, sources.updates, sources.feedback),
      portal_(PortalConfig(sources.portal), page_) {
  hostCheck_.SetAllowedHosts(sources.allowedHosts);
}

void WebInterface::InstallHooks(QVRSc::HttpServerSettings& settings) {
  settings.healthJson = [this](bool& healthy) {
    const HubSnapshot hub = takeSnapshot_();
    return HealthJson(hub, certificates_.CheckHubCertificates(hub.certPaths), healthy);
  };
  settings.metricsJson = [this] { return MetricsJson(takeSnapshot_()); };
  settings.rootPage = [this] { return page_.ExpandAreas(); };
  // "/about" covers /about/ and /about.js as well. A new route needs a path under one of these
  // prefixes, or a prefix of its own here.
  settings.handlerPrefixes = {"/setup",     "/api/",     "/about",      "/feedback",
                              "/status.js", "/shell.js", "/manual.pdf", "/assets/"};
  settings.handler = std::bind_front(&WebInterface::WebRouter, this);
  settings.handlerMethods = std::bind_front(&WebInterface::MethodsAt, this);
  settings.bodyLimit = PostBodyLimit;
  settings.hostCheck = [this](const std::string& host) { return hostCheck_.IsAllowedHost(host); };
}

HealthModel WebInterface::CurrentHealth() {
  // Not const, because it is moved into the model. The certificates come first, while certPaths is
  // still in place.
  HubSnapshot hub = takeSnapshot_();
  const CertificateCheck& certificates = certificates_.CheckHubCertificates(hub.certPaths);
  return BuildHealthModel(std::move(hub), certificates);
}

bool WebInterface::WebRouter(const HttpRequest& request, HttpResponse& response) {
  return QVRSc::AnswerByRoute(OwnRoutes(), *this, request, response) || page_.ServeAsset(request, response) ||
         about_.AboutRoute(request, response) || portal_.Route(request, response);
}

// Must ask the same four parts as WebRouter, or the methods named for a path would differ from
// those answered.
QVRSc::AllowedMethods WebInterface::MethodsAt(const std::string& path) const {
  QVRSc::AllowedMethods methods{.get = page_.IsAsset(path)};
  QVRSc::AddMethodsAt(OwnRoutes(), path, methods);
  AboutArea::AddMethodsAt(path, methods);
  CertPortal::Portal::AddMethodsAt(path, methods);
  return methods;
}

std::span<const QVRSc::WebRoute<WebInterface>> WebInterface::OwnRoutes() {
  static constexpr QVRSc::WebRoute<WebInterface> kRoutes[] = {
      {"GET", "/api/status", false,
       [](WebInterface& web, const HttpRequest&, HttpResponse& response) {
         CertPortal::SendJson(response, HttpStatus::kOk, StatusJson(web.CurrentHealth(), web.deviceJson_));
       }},
      {"GET", "/status.js", false,
       [](WebInterface&, const HttpRequest&, HttpResponse& response) {
         // The script's path is the same in every version, so it is not cached as the assets are,
         // whose path changes with their content.
         SendContent(response, kScriptType, Embedded::StatusScript(), kNoCache);
       }},
      {"GET", "/shell.js", false,
       [](WebInterface&, const HttpRequest&, HttpResponse& response) {
         SendContent(response, kScriptType, Embedded::ShellScript(), kNoCache);
       }},
      {"GET", "/manual.pdf", false,
       [](WebInterface&, const HttpRequest&, HttpResponse& response) {
         SendContent(response, "application/pdf", Embedded::Manual(), kNoCache);
       }},
  };
  return kRoutes;
}
