/*
 * Answers the About area's requests from one route table, which also tells which methods a path
 * takes. AboutRoute tries the table first and then turns the remaining requests for the About page
 * and the feedback API into errors; anything else is left to the caller. Documents and the script
 * come from the embedded files, and feedback goes to the handlers of the feedback sender. An
 * update check passes several refusals before it starts, and the time of the last one is the only
 * state that changes here.
 */
#include "hub/portal/about/AboutArea.h"

#include "common/Log.h"
#include "hub/http/Answers.h"
#include "hub/http/LocalAccess.h"
#include "hub/portal/EmbeddedFiles.h"
#include "hub/portal/page/Page.h"
#include "hub/update/FeedbackRoutes.h"
#include "hub/update/FeedbackSender.h"
#include "hub/update/UpdateChecker.h"

using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

namespace {

// The refusal in HandleUpdateCheckRequest spells out "30 seconds", so the two must change
// together.
constexpr std::chrono::seconds kCheckInterval{30};
constexpr char kUpdatesOff[] = "checking for updates is turned off";

bool IsAboutPage(const std::string& path) { return path == "/about" || path == "/about/"; }

// Put together for each request, since the library notices and the three licences are separate
// embedded texts. The two line breaks keep each licence apart from the text before it.
std::string LicencesDocument() {
  std::string document(Embedded::LibraryNotices());
  for (std::string_view licence : {Embedded::LatoLicence(), Embedded::DroidLicence(), Embedded::LucideLicence()}) {
    document.append("\n\n").append(licence);
  }
  return document;
}

void ServeAboutDocument(const HttpRequest& request, HttpResponse& response) {
  const std::string name = CertPortal::GetQueryValue(request, "name");
  if (name == "changelog") return SendContent(response, kPlainTextType, Embedded::Changelog(), kNoCache);
  if (name == "licences") return SendContent(response, kPlainTextType, LicencesDocument(), kNoCache);
  if (name == "terms") return SendContent(response, kPlainTextType, Embedded::Terms(), kNoCache);
  // Reached for a missing name as well as an unknown one. The hint lists the names accepted above
  // and must grow with them.
  SendAboutError(response, HttpStatus::kNotFound, "no such document", "Ask for name=changelog, licences or terms.");
}

// The old /feedback address now leads to a part of the About page. The short body serves clients
// that do not follow the redirect.
void RedirectToFeedbackDialog(HttpResponse& response) {
  response.status = HttpStatus::kMovedPermanently;
  response.contentType = kPlainTextType;
  response.body = "Moved to /about\n";
  response.headers.emplace_back("location", "/about#feedback");
  CertPortal::AddNoSniff(response);
}

}  // namespace

// Each route is for its own method only; another one falls through to the later routes.
bool AboutArea::AboutRoute(const HttpRequest& request, HttpResponse& response) {
  const bool isGet = request.method == "GET";
  const bool isPost = request.method == "POST";
  if (QVRSc::AnswerByRoute(Routes(), *this, request, response)) return true;
  // GET for both spellings was answered by the table, so only other methods arrive here, and the
  // answer must say which one is allowed.
  if (IsAboutPage(request.path)) {
    SendAboutError(response, HttpStatus::kMethodNotAllowed, "use GET", "Open /about in a web browser.");
    response.headers.emplace_back("allow", QVRSc::AllowedMethods{.get = true}.Text());
  } else if (request.path.starts_with("/api/feedback")) {
    // GET /api/feedback/other gets 404, since the method is in use in this API and the path is
    // what is wrong; DELETE on the same path gets 405.
    SendAboutError(response, isGet || isPost ? HttpStatus::kNotFound : HttpStatus::kMethodNotAllowed,
                   "unknown feedback API path " + request.path, "See the manual, \"About and feedback\".");
  } else {
    // Covers a known path with the wrong method too: GET /api/updates/check is passed on to the
    // next part.
    return false;
  }
  return true;
}

void AboutArea::AddMethodsAt(const std::string& path, QVRSc::AllowedMethods& methods) {
  QVRSc::AddMethodsAt(Routes(), path, methods);
}

// The lambdas capture nothing, so they convert to the plain function pointers of the table, and
// being written inside a member they may use private members. The table is static, which keeps the
// returned span valid.
std::span<const QVRSc::WebRoute<AboutArea>> AboutArea::Routes() {
  static constexpr auto page = [](AboutArea& about, const HttpRequest&, HttpResponse& response) {
    SendPage(response, about.page_.ExpandAreas());
  };
  static constexpr auto redirect = [](AboutArea&, const HttpRequest&, HttpResponse& response) {
    RedirectToFeedbackDialog(response);
  };
  // Paths are matched whole, which is why the forms with a trailing slash have entries of their
  // own. As a folder, "/about" would also take /about.js.
  static constexpr QVRSc::WebRoute<AboutArea> kRoutes[] = {
      {"GET", "/about", false, page},
      {"GET", "/about/", false, page},
      {"GET", "/about.js", false,
       [](AboutArea&, const HttpRequest&, HttpResponse& response) {
         SendContent(response, kScriptType, Embedded::AboutScript(), kNoCache);
       }},
      {"GET", "/feedback", false, redirect},
      {"GET", "/feedback/", false, redirect},
      {"GET", "/api/about", false,
       [](AboutArea& about, const HttpRequest&, HttpResponse& response) {
         // aboutJson may be unset, and the script then still gets a valid, empty object.
         const auto& aboutJson = about.feedback_.GetSettings().aboutJson;
         CertPortal::SendJson(response, HttpStatus::kOk, aboutJson ? aboutJson() : "{}");
       }},
      {"GET", "/api/about/document", false,
       [](AboutArea&, const HttpRequest& request, HttpResponse& response) { ServeAboutDocument(request, response); }},
      {"GET", "/api/feedback/info", false,
       [](AboutArea& about, const HttpRequest& request, HttpResponse& response) {
         HandleFeedbackInfo(about.feedback_, request, response);
       }},
      {"GET", "/api/feedback/status", false,
       [](AboutArea& about, const HttpRequest& request, HttpResponse& response) {
         HandleFeedbackStatus(about.feedback_, request, response);
       }},
      {"POST", "/api/updates/check", false,
       [](AboutArea& about, const HttpRequest& request, HttpResponse& response) {
         about.HandleUpdateCheckRequest(request, response);
       }},
      {"POST", "/api/feedback", false,
       [](AboutArea& about, const HttpRequest& request, HttpResponse& response) {
         HandlePostFeedback(about.feedback_, request, response);
       }},
  };
  return kRoutes;
}

void AboutArea::HandleUpdateCheckRequest(const HttpRequest& request, HttpResponse& response) {
  // On refusal the answer has already been filled in, so nothing may be added to it.
  if (!CertPortal::AuthorizeLocalPage(request, response, "check for updates", "about")) return;
  if (!HasJsonBody(request)) {
    return SendAboutError(response, HttpStatus::kUnsupportedMediaType, "the body must be JSON",
                          "Send Content-Type: application/json and {}.");
  }
  if (const UpdateStatus status = updates_.GetStatus(); status.state == UpdateState::off) {
    return SendAboutError(response, HttpStatus::kConflict, kUpdatesOff,
                          status.error.empty() ? "The hub was started with --no-update-check (or check-for-updates = "
                                                 "false in its config file)."
                                               : status.error);
  }

  const auto now = clock_();
  // A refused request leaves the stored time alone, so asking repeatedly does not lengthen the
  // wait.
  if (checkAskedAt_ && now - *checkAskedAt_ < kCheckInterval) {
    // The cast drops the fraction and the 1 added below makes up for it: asked again after 12.4 s,
    // 17.6 s remain, which becomes 17 and is shown as 18. After exactly 30 s the check is allowed.
    const auto wait = std::chrono::duration_cast<std::chrono::seconds>(*checkAskedAt_ + kCheckInterval - now);
    return SendAboutError(response, HttpStatus::kTooManyRequests,
                          "checked moments ago; wait " + std::to_string(wait.count() + 1) + " s",
                          "At most one check every 30 seconds.");
  }
  // Set before the check starts, so an attempt that CheckNow refuses counts towards the interval
  // too.
  checkAskedAt_ = now;

  if (!updates_.CheckNow()) {
    return SendAboutError(response, HttpStatus::kConflict, kUpdatesOff, "Restart the hub without --no-update-check.");
  }
  Log(LogLevel::info, "update check: checking now (asked from the About page, %s)", request.peer.c_str());
  CertPortal::SendJson(response, HttpStatus::kAccepted, R"({"ok":true,"state":"checking"})");
}
