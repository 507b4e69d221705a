// The two requests that bring a file: to look at it, and to install a Certificate Authority's response.

#include "common/Json.h"
#include "common/Log.h"
#include "common/Text.h"
#include "hub/certs/inspect/CertInspect.h"
#include "hub/http/Answers.h"
#include "hub/http/LocalAccess.h"
#include "hub/portal/setup/Portal.h"
#include "hub/sc_transport/ConnectionEventLog.h"

namespace CertPortal {
namespace {

using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

constexpr char kInstallAction[] = "install the hub's certificate (CARI response)";
constexpr char kInstallCheck[] = "Installs on this hub";

CertInspect::Check InstallCheckOf(const ResponseVerdict& verdict) {
  using CertInspect::Status;
  if (!verdict.Installs()) return {kInstallCheck, Status::fail, verdict.ErrorText(/*preview=*/true), verdict.fix};
  if (!verdict.warning.empty()) {
    return {kInstallCheck, Status::warn, verdict.warning,
            "Install it only if those devices are to get certificates from the new CA; the page asks before it "
            "installs."};
  }
  return {kInstallCheck, Status::pass, "the install's own checks pass: the hub can run with this certificate", ""};
}

// The connection log and the hub's log both say why the devices of an issuer that is no longer trusted are refused.
void ReportIssuerChange(const ResponseVerdict& verdict) {
  if (verdict.warning.empty()) return;
  const std::string text = "the hub's new certificate came with new issuers: " + verdict.warning;
  Log(LogLevel::warning, "web page: %s", LogSafeText(text).c_str());
  RecordConnectionEvent(ScEventKind::kTrustChanged, "", "", LogSafeText(verdict.files.issuedBy), text);
}

void ReportInstalled(const ResponseVerdict& verdict, const std::string& message, const HttpRequest& request,
                     HttpResponse& response) {
  const CertTool::ResponseFiles& files = verdict.files;
  LogWebPage(request, "installed the hub's certificate from a CARI response: \"" + LogSafeText(files.subject) +
                          "\", issued by \"" + LogSafeText(files.issuedBy) + "\", valid until " +
                          LogSafeText(files.expires) + ", SHA-256 " + LogSafeText(files.sha256Fingerprint));
  ReportIssuerChange(verdict);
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
    constexpr std::string_view kRefusal =
        "REFUSED inspect a file - no Authorization: HubKey header (not from the hub's web page)";
    LogWebPageRefusal(request, std::string(kRefusal), kRefusal);
    return SendError(response, HttpStatus::kForbidden, "this request didn't come from the hub's web page",
                     "Use the page at /setup, or send the header \"Authorization: HubKey -\".");
  }
  const auto now = clock_();
  if (inspectTable_.IsBlocked(request.peer, now)) {
    // Written in full once a minute, then counted with the addresses refused: a refusal costs a client nothing.
    LogFromPeer(QVRLog::LogSender(request.peer), LogLevel::info,
                "web page: REFUSED inspect a file - too many a minute (from %s%s)", request.peer.c_str(),
                request.https ? ", HTTPS" : "");
    return SendError(response, HttpStatus::kTooManyRequests, "too many files inspected; wait a minute",
                     Format("At most %u files a minute are inspected from one address (%u in total).",
                            kInspectLimits.perAddress, kInspectLimits.total));
  }
  inspectTable_.Record(request.peer, now);
  const auto installCheck = [this](std::string_view zip) { return InstallCheckOf(JudgeResponse(zip)); };
  const std::vector<std::string> dialled = config_.hubUris ? config_.hubUris() : std::vector<std::string>{};
  SendJson(
      response, HttpStatus::kOk,
      CertInspect::InspectUploadJson(request.body, GetQueryValue(request, "name"), config_.hubCertPaths(), installCheck,
                                     GetQueryValue(request, "for") == "install",
                                     {dialled.empty() ? std::string() : dialled.front(), config_.hubOptions, {}, {}}));
}

// The preview and the install judge a response alike.
ResponseVerdict Portal::JudgeResponse(std::string_view zip) const {
  return AcceptResponse(config_.hubCertPaths(), zip, {config_.checkResponse, config_.connectedIssuers});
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

  const ResponseVerdict verdict = JudgeResponse(request.body);
  if (verdict.zipRefused) {
    const std::string refusal = Format("REFUSED %s - %s", kInstallAction, LogSafeText(verdict.reason).c_str());
    LogWebPageRefusal(request, refusal, refusal);
    return SendError(response, verdict.status, verdict.ErrorText(/*preview=*/false), verdict.fix);
  }
  Install(verdict, request, response);
}

void Portal::Install(const ResponseVerdict& verdict, const HttpRequest& request, HttpResponse& response) {
  int status = verdict.status;
  std::string message = verdict.reason;
  if (verdict.Installs()) {
    message.clear();
    status = NormalInstallStatus(config_.installResponse(verdict.files, message));
    if (status == HttpStatus::kOk) return ReportInstalled(verdict, message, request, response);
  }
  const std::string failure = Format("FAILED %s (HTTP %d) - %s", kInstallAction, status, LogSafeText(message).c_str());
  LogWebPageRefusal(request, failure, failure);
  SendError(response, status, "the certificate was not installed: " + message, InstallFailureFix(status, message));
}

}  // namespace CertPortal
