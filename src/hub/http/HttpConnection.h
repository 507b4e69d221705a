#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "hub/http/CertUpload.h"
#include "hub/http/ChunkedDecoder.h"
#include "hub/http/HttpMessage.h"
#include "hub/http/ResponseWriter.h"

namespace QVRSc {

// The one request of a connection, from its headers to the end of its answer.
struct HttpConnection {
  // `unserved`: a method that no route takes at the path, such as PUT anywhere or POST to /health.
  enum class Route { malformed, hostRefused, builtIn, handler, upload, unserved };

  // Why a POST will not reach the handler. Once there is a reason, the rest of its body is dropped.
  enum class Refusal { none, rateLimited, lengthMissing, tooLarge, budgetExceeded };

  HttpRequest request;
  std::string method;   // as the request line has it
  bool isHead = false;  // answered as a GET, without the body (RFC 9110, 9.3.2)
  std::chrono::steady_clock::time_point startedAt;
  Route route = Route::builtIn;
  const char* fault = nullptr;  // why it is malformed
  int faultStatus = 0;          // and the answer that it gets

  Refusal refusal = Refusal::none;
  uint64_t maxBody = 0;

  std::optional<CertUpload> upload;
  std::optional<ChunkedDecoder> chunks;
  bool answerAwaited = false;         // the answer is being worked out
  std::optional<HttpResponse> ready;  // an answer worked out later, to be written when the connection can take it
  ResponseWriter writer;

  bool IsAnswered() const { return answerAwaited || writer.IsPending(); }
};

}  // namespace QVRSc
