/*
 * Answers the portal's HTTP requests from one table of routes, whose entries are tried before
 * anything else. Route hands a request to the table, and answers a path under "/api/" that the
 * table leaves with a JSON-side 404 instead of passing it on. The same table tells which methods a
 * path takes, so a new entry serves both. The handlers share the portal's configuration, clock and
 * password rule; the ones with real work live in the class's other source files.
 */
#include "hub/portal/setup/Portal.h"

#include "hub/http/Answers.h"
#include "hub/portal/EmbeddedFiles.h"
#include "hub/portal/page/Page.h"

namespace CertPortal {

using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

// The rule is built from config_, not from the parameter, which has been moved from by then. This
// relies on config_ being declared before keyPasswordRule_ in the class. The page is held by
// reference, so it must outlive the portal.
Portal::Portal(Config config, const WebUi::Page& page, Clock clock)
    : config_(std::move(config)),
      page_(page),
      clock_(std::move(clock)),
      keyPasswordRule_(config_.keyPassword, config_.hubOptions) {}

bool Portal::Route(const HttpRequest& request, HttpResponse& response) {
  if (QVRSc::AnswerByRoute(Routes(), *this, request, response)) return true;
  // False leaves the request to the caller: "/favicon.ico" goes back unanswered, while
  // "/api/nothing" gets the 404 below.
  if (!request.path.starts_with("/api/")) return false;
  SendError(response, HttpStatus::kNotFound, "unknown API path " + request.path,
            "See the Endpoints area of the web page.");
  return true;
}

void Portal::AddMethodsAt(const std::string& path, QVRSc::AllowedMethods& methods) {
  QVRSc::AddMethodsAt(Routes(), path, methods);
}

// The table is static, so the returned span stays valid after the call. Its handlers capture
// nothing and get the portal as an argument, which lets one constant table serve every Portal.
std::span<const QVRSc::WebRoute<Portal>> Portal::Routes() {
  static constexpr std::string_view kIssuerFolder = "/api/setup/issuer/";
  static constexpr auto page = [](Portal& portal, const HttpRequest&, HttpResponse& response) {
    SendPage(response, portal.page_.ExpandAreas());
  };
  static constexpr QVRSc::WebRoute<Portal> kRoutes[] = {
      {"GET", "/setup", false, page},
      {"GET", "/setup/", false, page},
      {"GET", "/setup.js", false,
       [](Portal&, const HttpRequest&, HttpResponse& response) {
         SendContent(response, kScriptType, Embedded::SetupScript(), kNoCache);
       }},
      {"GET", "/api/setup/info", false,
       [](Portal& portal, const HttpRequest& request, HttpResponse& response) { portal.SetupInfo(request, response); }},
      {"GET", kIssuerFolder, true,
       [](Portal& portal, const HttpRequest& request, HttpResponse& response) {
         // The rest of the path is the file name: "/api/setup/issuer/iss-1.pem" gives "iss-1.pem".
         // The bare folder gives an empty name, which IssuerDownload answers with 404.
         portal.IssuerDownload(request.path.substr(kIssuerFolder.size()), response);
       }},
      {"GET", "/api/hub/request", false,
       [](Portal& portal, const HttpRequest&, HttpResponse& response) { portal.HubRequest(response); }},
      {"GET", "/api/diagnostics", false,
       [](Portal& portal, const HttpRequest& request, HttpResponse& response) {
         portal.Diagnostics(request, response);
       }},
      {"GET", "/api/report", false,
       [](Portal& portal, const HttpRequest& request, HttpResponse& response) {
         portal.SupportReport(request, response);
       }},
      {"POST", "/api/inspect", false,
       [](Portal& portal, const HttpRequest& request, HttpResponse& response) { portal.Inspect(request, response); }},
      {"POST", "/api/check-password", false,
       [](Portal& portal, const HttpRequest& request, HttpResponse& response) {
         portal.CheckPassword(request, response);
       }},
      {"POST", "/api/hub/import", false,
       [](Portal& portal, const HttpRequest& request, HttpResponse& response) {
         portal.ImportResponse(request, response);
       }},
  };
  return kRoutes;
}

void Portal::CheckPassword(const HttpRequest& request, HttpResponse& response) {
  // On false the rule has already written the refusal into the response, so nothing may be added
  // here.
  if (keyPasswordRule_.CheckKeyPassword(request, response, "check the password", clock_())) {
    SendJson(response, HttpStatus::kOk, R"({"ok":true})");
  }
}

}  // namespace CertPortal
