#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "hub/http/CertUpload.h"
#include "hub/http/ChunkedDecoder.h"
#include "hub/http/HttpMessage.h"
#include "hub/http/ResponseWriter.h"

namespace QVRSc {

// The one request of a connection, from its headers to the end of its answer.
struct HttpConnection {
  enum class Route { malformed, hostRefused, builtIn, handler, upload };

  // Why a POST will not reach the handler. Once there is a reason, the rest of its body is dropped.
  enum class Refusal { none, rateLimited, lengthMissing, tooLarge, budgetExceeded };

  HttpRequest request;
  std::chrono::steady_clock::time_point startedAt;
  Route route = Route::builtIn;
  const char* fault = nullptr;  // why it is malformed
  int faultStatus = 0;          // and the answer that it gets

  Refusal refusal = Refusal::none;
  uint64_t maxBody = 0;

  std::optional<CertUpload> upload;
  std::optional<ChunkedDecoder> chunks;
  ResponseWriter writer;
};

}  // namespace QVRSc
