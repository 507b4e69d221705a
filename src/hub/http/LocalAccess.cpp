#include "hub/http/LocalAccess.h"

#include <functional>
#include <string>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/http/Answers.h"
#include "hub/http/HostNames.h"
#include "log/LogSender.h"

namespace CertPortal {

bool HasHubKeyHeader(const QVRSc::HttpRequest& request) { return request.authorization.starts_with("HubKey"); }

bool IsLocalRequest(const QVRSc::HttpRequest& request) { return request.loopback && IsLoopbackHost(request.host); }

std::string ForeignHostReason(const QVRSc::HttpRequest& request) {
  return "Host \"" + LogSafeText(request.host) + "\" is not a loopback name (DNS rebinding?)";
}

bool AuthorizeLocalPage(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response, const std::string& what,
                        const std::string& page) {
  // A client can ask again as soon as its answer comes, from as many addresses as it has: each page's refusal of each
  // kind is written in full once a minute, then counted with the clients that it names.
  const auto refuse = [&](const std::string& reason, const std::string& error, const std::string& fix) {
    static constexpr char kLine[] = "%s: REFUSED %s - %s (from %s)";
    const QVRLog::LogSender sender(request.peer);
    LogFromPeerAs({kLine, std::hash<std::string>{}(page + '\n' + error), kLine}, &sender, LogLevel::info, kLine,
                  page.c_str(), what.c_str(), reason.c_str(), request.peer.c_str());
    SendError(response, HttpStatus::kForbidden, error, fix);
    return false;
  };

  if (!HasHubKeyHeader(request)) {
    return refuse("no Authorization: HubKey header", "this request didn't come from the " + page + " page",
                  "Use the page at /" + page + ".");
  }
  if (!request.loopback) {
    // Through a proxy the request may come from any computer, though its address is this one's.
    return refuse(request.proxied ? "through a proxy (X-Forwarded-For, X-Real-IP or Forwarded), so it may come from "
                                    "any computer"
                                  : "not on loopback",
                  "only from the hub's own computer",
                  "Open the " + page + " page on the hub's own computer (http://127.0.0.1)" +
                      (request.proxied ? ", without the proxy." : "."));
  }
  if (!IsLoopbackHost(request.host)) {
    return refuse(ForeignHostReason(request), kForeignHostError,
                  "This is only allowed to a page loaded from 127.0.0.1 or localhost.");
  }
  return true;
}

}  // namespace CertPortal
