#include "hub/portal/setup/Portal.h"

#include "hub/http/Answers.h"
#include "hub/portal/EmbeddedFiles.h"
#include "hub/portal/page/Page.h"

namespace CertPortal {

using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

Portal::Portal(Config config, const WebUi::Page& page, Clock clock)
    : config_(std::move(config)),
      page_(page),
      clock_(std::move(clock)),
      keyPasswordRule_(config_.keyPassword, config_.hubOptions) {}

bool Portal::Route(const HttpRequest& request, HttpResponse& response) {
  if (request.method == "GET" ? RouteGet(request, response) : RoutePost(request, response)) return true;
  if (!request.path.starts_with("/api/")) return false;
  SendError(response, HttpStatus::kNotFound, "unknown API path " + request.path,
            "See the Endpoints area of the web page.");
  return true;
}

bool Portal::RouteGet(const HttpRequest& request, HttpResponse& response) const {
  constexpr std::string_view kIssuerFolder = "/api/setup/issuer/";
  const std::string& path = request.path;
  if (path == "/setup" || path == "/setup/") {
    SendPage(response, page_.ExpandAreas());
  } else if (path == "/setup.js") {
    SendContent(response, kScriptType, Embedded::SetupScript(), kNoCache);
  } else if (path == "/api/setup/info") {
    SetupInfo(request, response);
  } else if (path.starts_with(kIssuerFolder)) {
    IssuerDownload(path.substr(kIssuerFolder.size()), response);
  } else if (path == "/api/hub/request") {
    HubRequest(response);
  } else if (path == "/api/diagnostics") {
    Diagnostics(request, response);
  } else if (path == "/api/report") {
    SupportReport(request, response);
  } else {
    return false;
  }
  return true;
}

bool Portal::RoutePost(const HttpRequest& request, HttpResponse& response) {
  if (request.path == "/api/inspect") {
    Inspect(request, response);
  } else if (request.path == "/api/check-password") {
    CheckPassword(request, response);
  } else if (request.path == "/api/hub/import") {
    ImportResponse(request, response);
  } else {
    return false;
  }
  return true;
}

void Portal::CheckPassword(const HttpRequest& request, HttpResponse& response) {
  if (keyPasswordRule_.CheckKeyPassword(request, response, "check the password", clock_())) {
    SendJson(response, HttpStatus::kOk, R"({"ok":true})");
  }
}

}  // namespace CertPortal
