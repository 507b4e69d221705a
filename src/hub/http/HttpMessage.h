#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QVRSc {

// One request as the handlers see it.
struct HttpRequest {
  std::string method;  // "POST", or "GET" for every other method
  std::string path;    // without the query
  std::map<std::string, std::string> query;
  std::string authorization;
  std::string host;
  std::string contentType;
  std::string body;
  std::string peer;       // numeric address
  bool proxied = false;   // it carries a header that proxies add
  bool loopback = false;  // from this computer, and not through a proxy
  bool https = false;
};

// A handler's answer. Header names are in lower case.
struct HttpResponse {
  int status = 404;
  std::string contentType = "text/plain";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Fills the response and returns true, or returns false for a path that is not its own.
using HttpHandler = std::function<bool(const HttpRequest&, HttpResponse&)>;

}  // namespace QVRSc

namespace HttpStatus {
inline constexpr int kOk = 200;
inline constexpr int kAccepted = 202;
inline constexpr int kMovedPermanently = 301;
inline constexpr int kBadRequest = 400;
inline constexpr int kUnauthorized = 401;
inline constexpr int kForbidden = 403;
inline constexpr int kNotFound = 404;
inline constexpr int kMethodNotAllowed = 405;
inline constexpr int kConflict = 409;
inline constexpr int kLengthRequired = 411;
inline constexpr int kContentTooLarge = 413;
inline constexpr int kUnsupportedMediaType = 415;
inline constexpr int kTooManyRequests = 429;
inline constexpr int kInternalServerError = 500;
inline constexpr int kServiceUnavailable = 503;
}  // namespace HttpStatus
