#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "hub/certs/inspect/HubTrust.h"
#include "hub/certs/tools/CariResponse.h"
#include "hub/http/HttpMessage.h"
#include "hub/http/WebRoute.h"
#include "hub/portal/setup/FileFacts.h"
#include "hub/portal/setup/FileWorker.h"
#include "hub/portal/setup/KeyPasswordRule.h"
#include "hub/portal/setup/RateTable.h"
#include "hub/portal/setup/ResponseAcceptance.h"

namespace WebUi {
class Page;
}

namespace CertPortal {

// All that the portal knows of the hub. The first two hooks must be set.
struct Config {
  std::function<CertLayout::HubCertPaths()> hubCertPaths;
  std::function<std::vector<std::string>()> hubUris;
  std::function<std::string()> connectedDevicesJson;
  std::function<const char*()> keyPassword;
  std::function<int(const CertTool::ResponseFiles& files, std::string& message)> installResponse;  // an HTTP status
  // What `installResponse` would answer, by its own checks, with nothing written.
  std::function<int(const CertTool::ResponseFiles& files, std::string& message)> checkResponse;
  std::function<std::vector<std::string>()>
      connectedIssuers;  // the issuer name (DER) of each connected device's certificate
  // The host that devices are told to dial when the hub's certificate does not name it, as the checklist warns; else
  // empty.
  std::function<std::string()> unnamedDialledHost = {};
  // Whether the hub's certificate is for a key other than its own: "new key" while the hub's key and request are newer
  // than the certificate and wait for signing, "other key" otherwise, "locked key" while the hub's key is encrypted
  // and no password unlocks it; else empty.
  std::function<std::string()> certificateForOtherKey = {};
  // What the hub serves while the folder holds files that it has not read yet (ServedFilesText); else empty.
  std::function<std::string()> servedFiles = {};
  // Why BACnet/SC's TLS last refused to take the folder's files, as after an install whose files OpenSSL would not
  // load; empty once it took them.
  std::function<std::string()> tlsRefusal = {};

  std::string productName;
  std::string version;
  std::string stackVersion;
  std::string deviceName;
  uint32_t deviceInstance = 0;
  uint16_t scPort = 0;
  // An ip-address that no adapter of this computer has, and that the hub therefore named no URI by: as given and
  // where, and why. Empty when none was passed over.
  std::string passedOverAdapter;
  std::string passedOverAdapterReason;
  std::string hubOptions;  // what a tool run by hand needs to work on the hub's folder (ToolArguments)
};

// Whether issuer slot 2 holds the same certificate as slot 1, as a response with one issuer leaves it.
bool SlotTwoRepeatsSlotOne(const CertLayout::HubCertPaths& paths);

// The server side of setting a hub up: its certificate, the files for devices, the inspector and the diagnostics.
class Portal {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  Portal(Config config, const WebUi::Page& page, Clock clock = std::chrono::steady_clock::now);

  // False for a request that is not the portal's. Every path under "/api/" is.
  bool Route(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);
  static void AddMethodsAt(const std::string& path, QVRSc::AllowedMethods& methods);

 private:
  static constexpr RateTable::Limits kInspectLimits{.perAddress = 20, .total = 60};

  // Portal.cpp
  static std::span<const QVRSc::WebRoute<Portal>> Routes();
  void CheckPassword(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);

  // Portal_Downloads.cpp
  void SetupInfo(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) const;
  void IssuerDownload(const std::string& name, QVRSc::HttpResponse& response) const;
  void HubRequest(QVRSc::HttpResponse& response) const;

  // Portal_Uploads.cpp
  // A file to inspect, and what the inspection needs of the hub, taken on the main thread.
  struct Upload {
    std::string octets;
    std::string name;
    bool forInstall = false;
    CertLayout::HubCertPaths paths;
    CertInspect::HubFacts hub;
  };
  void Inspect(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);
  void ImportResponse(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);
  AcceptanceHooks Hooks() const;
  void Install(const ResponseVerdict& verdict, const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);

  // Portal_Diagnostics.cpp
  void Diagnostics(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) const;
  void SupportReport(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) const;
  std::string ConnectedDevices() const;

  Config config_;
  const WebUi::Page& page_;
  Clock clock_;
  KeyPasswordRule keyPasswordRule_;
  RateTable inspectTable_{kInspectLimits};
  mutable FileFacts fileFacts_;
  FileWorker fileWorker_;  // last, so that its work ends before what it uses goes
};

}  // namespace CertPortal
