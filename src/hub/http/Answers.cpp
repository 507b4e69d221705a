/*
 * Fills in responses for the web routes and reads simple values out of requests. Pages and JSON
 * both pass through SendContent, which sets status 200 and the shared headers; the callers then
 * put in the body and, for JSON, the real status. The headers are appended, not replaced, so a
 * response should go through one of these functions only once.
 */
#include "hub/http/Answers.h"

#include <algorithm>
#include <cstdlib>

#include "common/Json.h"

using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

HttpResponse PlainAnswer(int status, std::string text) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(text);
  return response;
}

void SendContent(HttpResponse& response, std::string_view contentType, std::string_view body,
                 std::string_view cacheControl) {
  response.status = HttpStatus::kOk;
  response.contentType = contentType;
  response.body = body;
  response.headers.emplace_back("cache-control", cacheControl);
  CertPortal::AddNoSniff(response);
}

// A page or an answer about thousands of devices is large: it is moved, not copied.
void SendPage(HttpResponse& response, std::string html) {
  // The empty body is a placeholder: SendContent takes a view and would have to copy the text, so
  // the string is moved in afterwards.
  SendContent(response, "text/html; charset=utf-8", {}, kNoStore);
  response.body = std::move(html);
  response.headers.emplace_back("content-security-policy", WebUi::ContentSecurityPolicy());
}

void SendAboutError(HttpResponse& response, int status, const std::string& error, const std::string& fix) {
  CertPortal::SendJson(response, status,
                       JsonObjectOf({{"ok", JsonBool(false)}, {"error", JsonString(error)}, {"fix", JsonString(fix)}}));
}

bool HasJsonBody(const HttpRequest& request) { return request.contentType.starts_with(kJsonType); }

uint64_t GetQueryNumber(const HttpRequest& request, const std::string& name, LeadingSpace space) {
  // Read from its leading digits: no sign may lead.
  const std::string text = CertPortal::GetQueryValue(request, name);
  // Text of nothing but white space gives npos, which min turns into the size, so the next test
  // sees that no digit follows.
  const size_t start =
      space == LeadingSpace::skipped ? std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()) : 0;
  // strtoull would itself skip white space and accept a sign, turning "-5" into a huge number, so
  // the first character must be a digit. " 42x" gives 42 when the space is skipped and 0 when it
  // is refused. An absent argument and a literal "0" both give 0, and a number too large for 64
  // bits gives the largest one.
  if (start == text.size() || text[start] < '0' || text[start] > '9') return 0;
  return std::strtoull(text.c_str() + start, nullptr, 10);
}

std::string_view WebUi::ContentSecurityPolicy() {
  return "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; img-src data:; "
         "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";
}

namespace CertPortal {

std::string GetQueryValue(const HttpRequest& request, const std::string& name) {
  const auto argument = request.query.find(name);
  return argument == request.query.end() ? std::string() : argument->second;
}

void AddNoSniff(HttpResponse& response) { response.headers.emplace_back("x-content-type-options", "nosniff"); }

void SendJson(HttpResponse& response, int status, std::string body) {
  SendContent(response, kJsonType, {}, kNoStore);
  response.body = std::move(body);
  // Must follow SendContent, which has just set the status to 200.
  response.status = status;
}

void SendError(HttpResponse& response, int status, const std::string& error, const std::string& fix,
               const std::string& detail) {
  SendJson(response, status,
           JsonObjectOf({
               {"ok", JsonBool(false)},
               {"error", JsonString(error)},
               {"fix", JsonString(fix)},
               {"detail", JsonString(detail)},
           }));
}

}  // namespace CertPortal
