// The hub's one outgoing HTTP client: HTTPS to any host, plain HTTP only to this computer, no redirects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct HttpsClientRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string userAgent;
  int32_t timeoutMs = 10000;  // For each phase of the request.
  size_t maxAnswerBytes = 65536;
};

struct HttpsClientResult {
  bool answered = false;  // A whole answer arrived, whatever its status.
  int32_t status = 0;
  std::string body;
  std::string error;       // Why there is no answer, as a phrase for the caller's sentence.
  int64_t serverTime = 0;  // The Date header in Unix seconds; 0 without a usable one.
};

// Blocks until the answer is read or a step fails, so it is not for the main loop's thread. Keeps no state.
HttpsClientResult HttpsClientSend(const HttpsClientRequest& request);

using HttpsSendFunction = std::function<HttpsClientResult(const HttpsClientRequest&)>;
