#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hub/http/HostNames.h"
#include "hub/http/HttpServerSettings.h"
#include "hub/http/WebRoute.h"
#include "hub/portal/about/AboutArea.h"
#include "hub/portal/page/Page.h"
#include "hub/portal/page/StatusAreas.h"
#include "hub/portal/setup/Portal.h"
#include "hub/portal/status/CertificateChecker.h"
#include "hub/portal/status/HealthModel.h"
#include "hub/portal/status/StatusAnswers.h"

// Everything that the hub answers over HTTP, put together: the page, the status answers, the About area and the
// set-up portal.
class WebInterface {
 public:
  // Where it learns about the hub. What is referred to must outlive it.
  struct Sources {
    std::function<HubSnapshot()> takeSnapshot;
    std::function<ScPeerList()> devices;
    CertPortal::Config portal;
    std::vector<std::string> allowedHosts;
    CertStore::Stage& stage;
    UpdateChecker& updates;
    FeedbackSender& feedback;
  };

  explicit WebInterface(const Sources& sources);
  WebInterface(const WebInterface&) = delete;
  WebInterface& operator=(const WebInterface&) = delete;

  // The Host check lets this name in too, once the lookup has found it.
  void AllowHostNameWhenFound(std::unique_ptr<HostLookup> lookup) { hostCheck_.AllowNameWhenFound(std::move(lookup)); }

  // Makes a server's settings send their requests here.
  void InstallHooks(QVRSc::HttpServerSettings& settings);

  HealthModel CurrentHealth();

 private:
  // The portal's settings, with what it learns from the checklist.
  CertPortal::Config PortalConfig(CertPortal::Config config);
  bool WebRouter(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);
  QVRSc::AllowedMethods MethodsAt(const std::string& path) const;
  static std::span<const QVRSc::WebRoute<WebInterface>> OwnRoutes();

  std::function<HubSnapshot()> takeSnapshot_;
  std::function<ScPeerList()> devices_;
  // What the answers and the page write of each device, written again only when the device changes.
  DeviceJsonTexts deviceJson_;
  DeviceRowTexts deviceRows_;
  CertificateChecker certificates_;
  CertPortal::HostCheck hostCheck_;
  WebUi::Page page_;
  AboutArea about_;
  CertPortal::Portal portal_;
};
