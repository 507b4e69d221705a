#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hub/http/HttpMessage.h"

namespace QVRSc {

// No handler is ever given a larger body: a 4 MiB zip, with room to spare.
inline constexpr uint64_t kMaxHandlerBody = 0x410000;

// Where the server listens and who answers. Any hook may be empty; none may block.
struct HttpServerSettings {
  uint16_t port = 0;
  std::string bindAddress = "127.0.0.1";
  std::string tlsCertPath;  // HTTPS is on exactly when this is set
  std::string tlsKeyPath;
  std::string tlsKeyPassword;
  // The CAs that the site trusts: those on the certificate's path that its file lacks are sent after it.
  std::string tlsIssuersPath;
  // New connections a second from one address, and from all, refused before TLS or the request is read; 0: no limit.
  uint32_t rateLimit = 0;
  uint32_t rateLimitTotal = 0;
  // The hub's BACnet/SC port, which a device that begins TLS on this plain-HTTP port most likely meant; 0: not known.
  uint16_t scPort = 0;

  // POST /certs/<slot>, which is off without a token. `stageUpload` returns an HTTP status.
  std::string uploadToken;
  std::function<bool(const std::string& slot, std::string& path)> uploadSlotPath;
  std::function<int(const std::string& slot, const std::string& content, std::string& message)> stageUpload;

  // GET /health, /metrics and /.
  std::function<std::string(bool& healthy)> healthJson;
  std::function<std::string()> metricsJson;
  std::function<std::string()> rootPage;

  // Every request whose path begins with one of the prefixes goes to the handler, which is asked only GET and POST:
  // another method gets 405 where `handlerMethods` names those that the path takes, else 404.
  std::vector<std::string> handlerPrefixes;
  HttpHandler handler;
  std::function<AllowedMethods(const std::string& path)> handlerMethods;
  std::function<uint64_t(const std::string& path)> bodyLimit;

  // Whether a Host header names this hub.
  std::function<bool(const std::string& host)> hostCheck;
};

}  // namespace QVRSc
