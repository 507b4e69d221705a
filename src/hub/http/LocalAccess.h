#pragma once

// The rules for actions that only a page on the hub's own computer may start.

#include <string>

#include "hub/http/HttpMessage.h"

namespace CertPortal {

// A page of another origin cannot send this header without a CORS preflight, which the hub never answers.
bool HasHubKeyHeader(const QVRSc::HttpRequest& request);

// From this computer, not through a proxy, and under a loopback name.
bool IsLocalRequest(const QVRSc::HttpRequest& request);

// True when the action may go on. Otherwise the refusal has been logged and `response` holds it.
// `what` names the action and `page` the page that it belongs to.
bool AuthorizeLocalPage(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response, const std::string& what,
                        const std::string& page);

// The reason to log, and the error to answer, when a local peer reached the hub under another name.
std::string ForeignHostReason(const QVRSc::HttpRequest& request);
inline constexpr char kForeignHostError[] = "open this page as http://127.0.0.1 (or localhost)";

}  // namespace CertPortal
