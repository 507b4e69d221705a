#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/HttpStatus.h"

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
  int status = HttpStatus::kNotFound;
  std::string contentType = "text/plain";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for an answer that is still being worked out away from the main loop, in place of the rest: the server asks
  // it once a pass until it fills in the answer and gives true, and goes on asking after the client has gone, so that
  // the work ends.
  std::function<bool(HttpResponse& answer)> later = {};
};

// Fills the response and returns true, or returns false for a path that is not its own.
using HttpHandler = std::function<bool(const HttpRequest&, HttpResponse&)>;

// The methods that a path takes, of the two that the routes serve; GET brings HEAD with it (RFC 9110, 9.3.2).
struct AllowedMethods {
  bool get = false;
  bool post = false;

  void Add(std::string_view method) {
    get = get || method == "GET";
    post = post || method == "POST";
  }
  // As an Allow header lists them (RFC 9110, 10.2.1); empty when the path has no route.
  std::string Text() const {
    const std::string getAndHead = get ? "GET, HEAD" : "";
    return post ? getAndHead + (get ? ", POST" : "POST") : getAndHead;
  }
};

}  // namespace QVRSc
