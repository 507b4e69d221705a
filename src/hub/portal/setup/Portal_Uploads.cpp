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

constexpr char kOutOfMemory[] = "the hub ran out of memory while it read the file";

// While another file is read: one at a time is read, and a request is not kept waiting for a turn.
void SendBusy(HttpResponse& response) {
  SendError(response, HttpStatus::kServiceUnavailable, "the hub is reading another file; try again in a moment",
            "The hub reads one file at a time, so that the devices' traffic never waits for one. Try again in a few "
            "seconds.");
  response.headers.emplace_back("retry-after", "2");
}

// The answer of work that could not be done.
HttpResponse WorkFailed() {
  HttpResponse response;
  SendError(response, HttpStatus::kInternalServerError, kOutOfMemory, "Try again, or with a smaller file.");
  return response;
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
  // A file that is not inspected is not counted. The worker moves on here too, should no answer be awaited.
  if (!fileWorker_.Service()) return SendBusy(response);

  const std::vector<std::string> dialled = config_.hubUris ? config_.hubUris() : std::vector<std::string>{};
  Upload upload{.octets = request.body,
                .name = GetQueryValue(request, "name"),
                .forInstall = GetQueryValue(request, "for") == "install",
                .paths = config_.hubCertPaths(),
                .hub = {dialled.empty() ? std::string() : dialled.front(), config_.hubOptions, {}, {}}};
  auto answer = std::make_shared<HttpResponse>(WorkFailed());
  auto inspect = [this, upload = std::move(upload), answer](FileWorker& worker) {
    // The hub's stage and connections are the main thread's.
    const auto installCheck = [&](std::string_view zip) {
      ResponseVerdict verdict = ReadResponse(upload.paths, zip);
      worker.OnMainThread([&] { JudgeResponse(upload.paths, Hooks(), verdict); });
      return InstallCheckOf(verdict);
    };
    SendJson(*answer, HttpStatus::kOk,
             CertInspect::InspectUploadJson(upload.octets, upload.name, upload.paths, installCheck, upload.forInstall,
                                            upload.hub));
  };
  if (!fileWorker_.Start(std::move(inspect))) return SendBusy(response);
  inspectTable_.Record(request.peer, now);
  response.later = [this, answer](HttpResponse& ready) {
    if (!fileWorker_.Service()) return false;
    ready = std::move(*answer);
    return true;
  };
}

AcceptanceHooks Portal::Hooks() const { return {config_.checkResponse, config_.connectedIssuers}; }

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

  // The zip is read away from the main loop; what it changes is judged and done on the main loop, as every install.
  auto verdict = std::make_shared<ResponseVerdict>();
  verdict->status = HttpStatus::kInternalServerError;
  verdict->zipRefused = true;
  verdict->reason = kOutOfMemory;
  const CertLayout::HubCertPaths paths = config_.hubCertPaths();
  if (!fileWorker_.Service() ||
      !fileWorker_.Start([paths, zip = request.body, verdict](FileWorker&) { *verdict = ReadResponse(paths, zip); })) {
    return SendBusy(response);
  }
  HttpRequest asked = request;
  asked.body.clear();
  response.later = [this, verdict, paths, asked = std::move(asked)](HttpResponse& ready) {
    if (!fileWorker_.Service()) return false;
    JudgeResponse(paths, Hooks(), *verdict);
    if (verdict->zipRefused) {
      const std::string refusal = Format("REFUSED %s - %s", kInstallAction, LogSafeText(verdict->reason).c_str());
      LogWebPageRefusal(asked, refusal, refusal);
      SendError(ready, verdict->status, verdict->ErrorText(/*preview=*/false), verdict->fix);
    } else {
      Install(*verdict, asked, ready);
    }
    return true;
  };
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
