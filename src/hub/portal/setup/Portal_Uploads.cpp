// The two requests that bring a file: to look at it, and to install a Certificate Authority's response.

#include "common/Json.h"
#include "common/Text.h"
#include "hub/certs/inspect/CertInspect.h"
#include "hub/http/Answers.h"
#include "hub/http/LocalAccess.h"
#include "hub/portal/setup/Portal.h"

namespace CertPortal {
namespace {

using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

constexpr char kInstallAction[] = "install the hub's certificate (CARI response)";
constexpr int kHighestStatus = 599;

void ReportInstalled(const CertTool::ResponseFiles& files, const std::string& message, const HttpRequest& request,
                     HttpResponse& response) {
  LogWebPage(request, "installed the hub's certificate from a CARI response: \"" + LogSafeText(files.subject) +
                          "\", issued by \"" + LogSafeText(files.issuedBy) + "\", valid until " +
                          LogSafeText(files.expires) + ", SHA-256 " + LogSafeText(files.sha256Fingerprint));
  SendJson(response, HttpStatus::kOk,
           JsonObjectOf({
               {"ok", JsonBool(true)},
               {"subject", JsonString(files.subject)},
               {"issuer", JsonString(files.issuedBy)},
               {"notAfter", JsonString(files.expires)},
               {"fingerprint", JsonString(files.sha256Fingerprint)},
               {"issuers", std::to_string(files.issuerPems.size())},
               {"source", JsonString(files.zipName)},
               {"message", JsonString(message)},
           }));
}

}  // namespace

// Any page of the hub may inspect: the file is only read, and nothing of it is kept. The header keeps pages of other
// sites out, which could otherwise spend this address's inspections: they cannot send it without a preflight.
void Portal::Inspect(const HttpRequest& request, HttpResponse& response) {
  if (!HasHubKeyHeader(request)) {
    LogWebPage(request, "REFUSED inspect a file - no Authorization: HubKey header (not from the hub's web page)");
    return SendError(response, HttpStatus::kForbidden, "this request didn't come from the hub's web page",
                     "Use the page at /setup, or send the header \"Authorization: HubKey -\".");
  }
  const auto now = clock_();
  if (inspectTable_.IsBlocked(request.peer, now)) {
    LogWebPage(request, "REFUSED inspect a file - too many a minute");
    return SendError(response, HttpStatus::kTooManyRequests, "too many files inspected; wait a minute",
                     Format("At most %u files a minute are inspected from one address (%u in total).",
                            kInspectLimits.perAddress, kInspectLimits.total));
  }
  inspectTable_.Record(request.peer, now);
  SendJson(response, HttpStatus::kOk,
           CertInspect::InspectUploadJson(request.body, GetQueryValue(request, "name"), config_.hubCertPaths()));
}

void Portal::ImportResponse(const HttpRequest& request, HttpResponse& response) {
  if (!keyPasswordRule_.CheckKeyPassword(request, response, kInstallAction, clock_())) return;
  if (request.body.empty()) {
    return SendError(response, HttpStatus::kBadRequest, "no file was sent",
                     "Choose the CARI response zip your Certificate Authority sent back.");
  }
  if (!config_.installResponse) {
    return SendError(response, HttpStatus::kInternalServerError,
                     "this hub can't install a certificate from its web page",
                     "Use --import-cari <zip> on the command line instead (see the manual).");
  }

  CertTool::ResponseFiles files;
  std::string error;
  if (!CertTool::CheckResponse(config_.hubCertPaths(), request.body, files, error)) {
    LogWebPage(request, Format("REFUSED %s - %s", kInstallAction, LogSafeText(error).c_str()));
    return SendError(response, HttpStatus::kBadRequest, "this file can't be installed: " + error,
                     "Use the CARI response your Certificate Authority made from THIS hub's request (step 2). The "
                     "file inspector shows what is in the zip.");
  }
  Install(files, request, response);
}

void Portal::Install(const CertTool::ResponseFiles& files, const HttpRequest& request, HttpResponse& response) {
  std::string message;
  int status = config_.installResponse(files, message);
  if (status == HttpStatus::kOk) return ReportInstalled(files, message, request, response);

  if (status < HttpStatus::kOk || status > kHighestStatus) status = HttpStatus::kInternalServerError;
  LogWebPage(request, Format("FAILED %s (HTTP %d) - %s", kInstallAction, status, LogSafeText(message).c_str()));
  SendError(response, status, "the certificate was not installed: " + message,
            status >= HttpStatus::kInternalServerError
                ? "Check that the hub can write to its certificate folder, and the hub's log."
                : "Nothing was changed. Fix the problem above and try again.");
}

}  // namespace CertPortal
