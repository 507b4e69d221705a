#pragma once

// The forms of answer that the web routes share.

#include <cstdint>
#include <string>
#include <string_view>

#include "hub/http/HttpMessage.h"

inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kScriptType = "text/javascript; charset=utf-8";
inline constexpr std::string_view kPlainTextType = "text/plain; charset=utf-8";

// Values of "cache-control": never keep a copy, and ask before using one.
inline constexpr std::string_view kNoStore = "no-store";
inline constexpr std::string_view kNoCache = "no-cache";

// A text/plain answer without further headers.
QVRSc::HttpResponse PlainAnswer(int status, std::string text);

// Status 200 with the headers "cache-control" and "x-content-type-options".
void SendContent(QVRSc::HttpResponse& response, std::string_view contentType, std::string_view body,
                 std::string_view cacheControl);

// An HTML page, never cached, under the pages' Content-Security-Policy.
void SendPage(QVRSc::HttpResponse& response, std::string html);

// {"ok":false,"error":...,"fix":...}: a refusal by the About and feedback routes.
void SendAboutError(QVRSc::HttpResponse& response, int status, const std::string& error, const std::string& fix);

// Whether the Content-Type begins with "application/json".
bool HasJsonBody(const QVRSc::HttpRequest& request);

// The leading decimal digits of a query argument, after any white space when `space` is skipped; 0 when there are
// none. A space is also what a "+" in the query becomes.
enum class LeadingSpace { refused, skipped };
uint64_t GetQueryNumber(const QVRSc::HttpRequest& request, const std::string& name,
                        LeadingSpace space = LeadingSpace::refused);

namespace WebUi {

// Allows the hub's own scripts, stylesheet and fonts, and nothing inline.
std::string_view ContentSecurityPolicy();

}  // namespace WebUi

namespace CertPortal {

// The value of a query argument; empty when it is absent.
std::string GetQueryValue(const QVRSc::HttpRequest& request, const std::string& name);

void AddNoSniff(QVRSc::HttpResponse& response);

// JSON that is never cached.
void SendJson(QVRSc::HttpResponse& response, int status, std::string body);

// {"ok":false,"error":...,"fix":...,"detail":...}: what went wrong in a lower-case phrase, what to do in a sentence.
void SendError(QVRSc::HttpResponse& response, int status, const std::string& error, const std::string& fix,
               const std::string& detail = {});

}  // namespace CertPortal
