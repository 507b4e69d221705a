#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ConnectionRate.h"
#include "hub/http/HttpConnection.h"
#include "hub/http/HttpServerSettings.h"
#include "hub/http/RateLimiter.h"
#include "platform/net/LwsContext.h"
#include "platform/net/TlsKeyUpdates.h"

class PollList;
struct ssl_st;
struct lws;

namespace QVRSc {

struct RequestHead;

// The hub's HTTP(S) server. It applies the Host check, the rate limits and the body limits, and leaves the answers
// to the hooks in its settings. It shares the main thread with the relay, so nothing in it waits.
class HttpServer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The server puts its descriptors in `pollList`, which must outlive it.
  explicit HttpServer(PollList& pollList, Clock clock = std::chrono::steady_clock::now);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();

  // Listens on exactly the address given, or logs why not and returns false. A running server is stopped first.
  bool Start(HttpServerSettings settings);
  void Stop();

  void Service();

  // Whether the main loop must not sleep.
  bool HasPendingWork() const;

  // Over HTTPS, for a client that sent a plain HTTP request where its TLS hello belongs: it is answered in the clear.
  void OnPlainHttpOnTlsPort(ssl_st* session) const;

 private:
  static constexpr std::chrono::seconds kBodyTimeLimit{60};

  // HttpServer.cpp
  void ApplySettings(HttpServerSettings settings);
  bool IsHttps() const { return !settings_.tlsCertPath.empty(); }
  bool AreTlsFilesRegular() const;
  std::unique_ptr<LwsContext> CreateContext(int& socketError);
  // On accept, before TLS or the head: whether the connection is let in.
  bool AdmitConnection(const std::string& address);
  void LogListening() const;
  // Over plain HTTP, before the library reads a head.
  LwsContext::HeadVerdict ScreenHead(std::string_view head, const std::string& peer);

  // HttpServer_Requests.cpp. Where the result is a bool, false closes the connection.
  bool OnHttpEvent(lws* handle, int reason, const void* in, size_t length);
  bool OnRequest(lws* handle, std::string_view path);
  HttpConnection::Route ChooseRoute(const RequestHead& head);
  void LogHostRefusal(const HttpRequest& request);
  void LogTlsOnPlainPort(const std::string& peer) const;
  void LogTlsPeerEnded(const std::string& peer, TlsKeyUpdates::Excess excess) const;
  void LogMalformed(int status, std::string_view method, std::string_view path, const std::string& peer,
                    const char* fault);
  bool AdmitHandlerPost(HttpConnection& connection, const RequestHead& head);
  bool OnBodyChunk(lws* handle, HttpConnection& connection, std::string_view piece);
  bool AddToHandlerBody(HttpConnection& connection, std::string_view data);
  void ReleaseBody(HttpConnection& connection);
  bool Answer(lws* handle, HttpConnection& connection);
  bool WriteAnswer(lws* handle, HttpConnection& connection, HttpResponse response);
  void AskLaterAnswers();
  bool HasRoomFor(const HttpResponse& response) const;
  HttpResponse ResponseFor(const HttpConnection& connection) const;
  HttpResponse Dispatch(const HttpConnection& connection) const;
  HttpResponse ServeBuiltIn(const std::string& path) const;
  bool IsHandlerPath(const std::string& path) const;
  HttpResponse RefuseMethod(const HttpConnection& connection) const;

  PollList& pollList_;
  Clock clock_;
  HttpServerSettings settings_;
  std::unique_ptr<LwsContext> context_;
  std::map<lws*, HttpConnection> connections_;
  ConnectionRate connectionRate_;
  // Answers being worked out, each with its connection, or null once that has closed.
  std::vector<std::pair<lws*, std::function<bool(HttpResponse&)>>> laterAnswers_;

  // These outlast a restart.
  RateLimiter uploadLimiter_{CertUpload::kRates};
  RateLimiter postLimiter_{{.perClient = 60, .total = 300}};
  uint64_t bodyBytesHeld_ = 0;
};

}  // namespace QVRSc
