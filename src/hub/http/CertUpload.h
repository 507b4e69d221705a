#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hub/http/HttpMessage.h"
#include "hub/http/HttpServerSettings.h"
#include "hub/http/RateLimiter.h"

namespace QVRSc {

// One POST /certs/<slot>: a certificate file from a script that holds the bearer token.
class CertUpload {
 public:
  static constexpr RateLimiter::Rates kRates{.perClient = 5, .total = 30};

  // Examines the headers. Every attempt counts against the limiter, whatever becomes of it.
  CertUpload(const HttpServerSettings& settings, const HttpRequest& request,
             const std::optional<std::string>& contentLength, RateLimiter& limiter, TokenBucket::TimePoint now);

  void AddToBody(std::string_view data);

  // Hands the file to the certificate store unless it must be refused, and logs the outcome.
  HttpResponse Finish() const;

 private:
  HttpResponse Stage() const;

  const HttpServerSettings& settings_;
  std::string peer_;
  std::string path_;
  std::string slotName_;
  std::string_view limitName_;
  bool rateLimited_ = false;
  bool tokenValid_ = false;
  bool slotKnown_ = false;
  bool tooLarge_ = false;
  std::string uploadBody_;
};

}  // namespace QVRSc
