// The road of a request: headers, body, answer, close.

#include <libwebsockets.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/http/Answers.h"
#include "hub/http/HeadScreen.h"
#include "hub/http/HttpServer.h"
#include "hub/http/RequestHead.h"
#include "log/LineKey.h"

namespace QVRSc {
namespace {

using Refusal = HttpConnection::Refusal;
using Route = HttpConnection::Route;

// 16,777,216 octets: three bodies of the longest kind (4,259,840 each) fit at once, a fourth does
// not.
constexpr uint64_t kBodyBudget = 16 << 20;    // for the handler bodies of all connections together
constexpr uint64_t kAnswerBudget = 16 << 20;  // for the answers that are still being read
constexpr size_t kSmallAnswer = 256 << 10;    // one up to this size is always given
constexpr std::string_view kUploadFolder = "/certs/";

// A reverse proxy that passes on the browser's Host is the usual way to get here with a name of the proxy's.
constexpr char kProxyHost[] =
    "a reverse proxy must send a Host that names the hub: the address or name it dials the hub by (for nginx, "
    "proxy_set_header Host $proxy_host), or a name of the hub's computer or certificate";

HttpResponse RefuseHost(const HttpRequest& request) {
  return PlainAnswer(HttpStatus::kForbidden,
                     "refused: the Host header doesn't name this hub. Open it by its IP address "
                     "(http://<address>:<port>/), as localhost, or by the host name in its --cert-hub-uri." +
                         (request.proxied ? " This request came through a proxy: " + std::string(kProxyHost) +
                                                " (the manual, section 9, \"The web server\")."
                                          : std::string()) +
                         "\n");
}

// `fault` must not be null here, as it is joined to a string; ChooseRoute picks the malformed
// route only when there is one.
HttpResponse RefuseMalformed(int status, const char* fault) {
  const std::string refusal = status == HttpStatus::kBadRequest ? "bad request" : ToLower(RefusalPhrase(status));
  return PlainAnswer(status, refusal + ": " + fault + " (RFC 9112).\n");
}

HttpResponse RefuseAsBusy() {
  HttpResponse response = PlainAnswer(HttpStatus::kServiceUnavailable,
                                      "the hub is busy receiving other uploads; try again in a few seconds.\n");
  response.headers.emplace_back("retry-after", "10");
  return response;
}

HttpResponse JsonAnswer(int status, std::string json) { return {status, std::string(kJsonType), std::move(json), {}}; }

// Whether the library will report the end of the body in a time worth waiting for. It knows no framing but a sound
// Content-Length, and no body that the server takes is longer than the longest that a handler takes.
bool HasCountedBody(const RequestHead& head) {
  // A length too long for the type comes back from strtoll as the largest value, and so fails the
  // upper limit like any other that is too long. A length of 0 gives false as well: there is no
  // body to wait for, and the request is answered from its head.
  if (!head.contentLength) return false;
  const long long length = std::strtoll(head.contentLength->c_str(), nullptr, 10);
  return length > 0 && static_cast<uint64_t>(length) <= kMaxHandlerBody;
}

}  // namespace

// False makes the protocol callback return -1, on which the library closes the connection. Only
// OnRequest adds to `connections_`; the other events work on the entry that it made.
bool HttpServer::OnHttpEvent(lws* handle, int reason, const void* in, size_t length) {
  const auto text = [in, length] { return std::string_view(static_cast<const char*>(in), length); };
  // Before the Host has been checked, the library would agree to a WebSocket or HTTP/2 upgrade, and would turn a
  // CONNECT into a raw socket that stays open for ever.
  if (reason == LWS_CALLBACK_HTTP_CONFIRM_UPGRADE || reason == LWS_CALLBACK_RAW_ADOPT) return false;
  if (reason == LWS_CALLBACK_HTTP) return OnRequest(handle, text());

  const auto found = connections_.find(handle);
  // Also the way out for the second of the two closing events: the first has erased the entry, so
  // the body's octets are given back only once.
  if (found == connections_.end()) return true;
  HttpConnection& connection = found->second;
  switch (reason) {
    case LWS_CALLBACK_HTTP_BODY:
      // Once an answer is begun or awaited, what is left of the body is passed over; otherwise
      // Answer could run a second time for the same request.
      return connection.IsAnswered() || OnBodyChunk(handle, connection, text());
    case LWS_CALLBACK_HTTP_BODY_COMPLETION:
      return connection.IsAnswered() || Answer(handle, connection);
    case LWS_CALLBACK_HTTP_WRITEABLE:
      // `ready` is emptied before the write, so that the next writable event goes on with the
      // writer's remaining pieces instead of starting the answer again.
      if (connection.ready) return WriteAnswer(handle, connection, *std::exchange(connection.ready, std::nullopt));
      return !connection.writer.IsPending() || connection.writer.WriteNextPiece(handle);
    case LWS_CALLBACK_CLOSED_HTTP:
    case LWS_CALLBACK_WSI_DESTROY:
      ReleaseBody(connection);
      connections_.erase(found);
      // The work itself stays in the list until it ends. Its handle must go, because a new
      // connection may be given the same pointer and would then get this client's answer.
      for (auto& [waiting, later] : laterAnswers_) waiting = waiting == handle ? nullptr : waiting;
      return true;
    default:
      return true;
  }
}

// Either answers from the head alone or returns true to wait for the body, in which case
// OnBodyChunk or the completion event calls Answer. `request.method` is "GET" for everything but
// POST, so a PUT is answered here without its body.
bool HttpServer::OnRequest(lws* handle, std::string_view path) {
  const auto [entry, isFirstRequest] = connections_.try_emplace(handle);
  if (!isFirstRequest) return false;  // Every answer says "connection: close".

  const RequestHead head = ReadRequestHead(handle, path);
  HttpConnection& connection = entry->second;
  connection.request = head.request;
  connection.method = head.method;
  connection.isHead = head.method == "HEAD";
  connection.startedAt = clock_();
  connection.route = ChooseRoute(head);
  connection.fault = head.malformed;
  connection.faultStatus = head.malformedStatus;
  // A body that is not framed soundly is not read.
  if (head.request.method != "POST" || connection.route == Route::malformed) return Answer(handle, connection);

  // A POST to a handler without a Content-Length, or with one over the limit, is answered here, so
  // handler bodies never need the chunked decoder.
  if (connection.route == Route::handler && !AdmitHandlerPost(connection, head)) return Answer(handle, connection);
  if (connection.route == Route::upload) {
    connection.upload.emplace(settings_, head.request, head.contentLength, uploadLimiter_, connection.startedAt);
  }
  // The decoder also serves a POST that will be refused for its Host or path: its body is decoded
  // only to find where it ends.
  if (head.chunked && !head.contentLength) connection.chunks.emplace();
  return connection.chunks || HasCountedBody(head) || Answer(handle, connection);
}

// The order matters: a malformed head is refused before its Host is looked at, and no route is
// chosen for a Host that is not the hub's. Handler prefixes come before the upload folder. An
// unknown path with GET still gets `builtIn`, where ServeBuiltIn answers 404.
Route HttpServer::ChooseRoute(const RequestHead& head) {
  const HttpRequest& request = head.request;
  if (head.malformed) {
    LogMalformed(head.malformedStatus, request.method, request.path, request.peer, head.malformed);
    return Route::malformed;
  }
  // Without a hook every Host passes. With one, a Host that could not be read is refused without
  // asking it.
  if (settings_.hostCheck && !(head.hostReadable && settings_.hostCheck(request.host))) {
    LogHostRefusal(request);
    return Route::hostRefused;
  }
  const bool isHandlerPath = IsHandlerPath(request.path);
  if (head.method == "GET" || head.method == "HEAD") return isHandlerPath ? Route::handler : Route::builtIn;
  if (head.method == "POST" && isHandlerPath) return Route::handler;
  if (head.method == "POST" && request.path.starts_with(kUploadFolder)) return Route::upload;
  return Route::unserved;
}

// A plain comparison of text: the prefix "/a" also takes "/ab", while "/a/" does not.
bool HttpServer::IsHandlerPath(const std::string& path) const {
  return std::ranges::any_of(settings_.handlerPrefixes,
                             [&path](const std::string& prefix) { return path.starts_with(prefix); });
}

// A client can send such requests as fast as it likes: each kind is written in full once a minute, then counted.
void HttpServer::LogHostRefusal(const HttpRequest& request) {
  LogFromPeer(QVRLog::LogSender(request.peer), LogLevel::warning,
              "HTTP: REFUSED a request from %s with Host \"%s\" - not this hub's address or name (DNS rebinding?). "
              "Open the hub by its IP address, as localhost, or by the host name in --cert-hub-uri%s%s",
              request.peer.c_str(), LogSafeText(request.host).c_str(),
              request.proxied ? "; it came through a proxy, and " : "", request.proxied ? kProxyHost : "");
}

// Each fault is a kind of its own.
void HttpServer::LogMalformed(int status, std::string_view method, std::string_view path, const std::string& peer,
                              const char* fault) {
  // Reached from ScreenHead, for heads refused before the library reads them, and from
  // ChooseRoute, for those that it has read.
  static constexpr char kLine[] = "HTTP: answered %d %s to %s %s from %s - %s";
  const QVRLog::LogSender sender(peer);
  LogFromPeerAs({kLine, 0, kLine, QVRLog::IsProgramText(fault) ? fault : nullptr}, &sender, LogLevel::warning, kLine,
                status, RefusalPhrase(status), LogSafeText(method).c_str(), LogSafeText(path).c_str(), peer.c_str(),
                fault);
}

// False when the body is not worth waiting for.
bool HttpServer::AdmitHandlerPost(HttpConnection& connection, const RequestHead& head) {
  const std::string& path = head.request.path;
  // The hook can only lower the limit: whatever it returns, kMaxHandlerBody is the most.
  connection.maxBody = settings_.bodyLimit ? std::min(settings_.bodyLimit(path), kMaxHandlerBody) : kMaxHandlerBody;
  if (!head.contentLength) {
    connection.refusal = Refusal::lengthMissing;
  } else if (!ParseDigits(*head.contentLength, 0, connection.maxBody)) {
    connection.refusal = Refusal::tooLarge;
  }
  // Taken before the rate limit is asked. A POST over the rate but with a good length thus returns
  // true: its body is received and dropped, and Dispatch answers 429 at its end. With a bad length
  // it is answered at once, and the rate limit, when it applies too, replaces the reason.
  const bool lengthAcceptable = connection.refusal == Refusal::none;

  std::string_view limitName;
  if (!postLimiter_.Allow(head.request.peer, connection.startedAt, limitName))
    connection.refusal = Refusal::rateLimited;
  return lengthAcceptable;
}

// Pieces for a handler are taken as they come, since such a POST has a Content-Length.
bool HttpServer::OnBodyChunk(lws* handle, HttpConnection& connection, std::string_view piece) {
  if (connection.route == Route::handler) return AddToHandlerBody(connection, piece);

  const std::string data = connection.chunks ? connection.chunks->Decode(piece) : std::string(piece);
  // Without an upload, as after a refused Host, the data is let go.
  if (connection.upload) connection.upload->AddToBody(data);
  // The library reports the end of a counted body itself. The end of a chunked one is known only
  // to the decoder, so the answer starts here; broken chunks close the connection without an
  // answer.
  if (!connection.chunks) return true;
  return connection.chunks->IsComplete() ? Answer(handle, connection) : !connection.chunks->IsMalformed();
}

// Returns true even when the body is refused, so that the rest is still received and the client
// gets its answer at the end. False is kept for a body that takes too long.
bool HttpServer::AddToHandlerBody(HttpConnection& connection, std::string_view data) {
  if (connection.refusal != Refusal::none) return true;

  HttpRequest& request = connection.request;
  // Looked at only when a piece arrives. A client that falls silent is closed by the library's own
  // timeout, set 5 seconds longer in CreateContext.
  if (clock_() - connection.startedAt > kBodyTimeLimit) {
    LogFromPeer(QVRLog::LogSender(request.peer), LogLevel::warning,
                "HTTP: closing POST %s from %s - its body took longer than %lld s (%zu bytes in)",
                LogSafeText(request.path).c_str(), request.peer.c_str(), static_cast<long long>(kBodyTimeLimit.count()),
                request.body.size());
    // Comes after the log line, which still needs the size. The closing event releases once more,
    // which then subtracts 0.
    ReleaseBody(connection);
    return false;
  }

  if (request.body.size() + data.size() > connection.maxBody) {
    connection.refusal = Refusal::tooLarge;
  } else if (bodyBytesHeld_ + data.size() > kBodyBudget) {
    // With 12,779,520 octets held by others, this body can grow to 3,997,696 before it is refused.
    connection.refusal = Refusal::budgetExceeded;
  } else {
    request.body += data;
    // `bodyBytesHeld_` is the sum of the sizes of all bodies held: whatever changes a body must
    // change it by as much, or ReleaseBody would take it below zero and wrap it round.
    bodyBytesHeld_ += data.size();
    return true;
  }
  // Gives the room back at once, not when the client has finished sending.
  ReleaseBody(connection);
  return true;
}

void HttpServer::ReleaseBody(HttpConnection& connection) {
  bodyBytesHeld_ -= connection.request.body.size();
  // The swap frees the memory; clear() could keep it allocated.
  std::string().swap(connection.request.body);
}

// The handler reads the body inside ResponseFor, so the release comes after it, and before the
// write, so that a slow reader holds no room for uploads. A `later` function therefore cannot
// count on the request's body: it is gone before the first call.
bool HttpServer::Answer(lws* handle, HttpConnection& connection) {
  HttpResponse response = ResponseFor(connection);
  ReleaseBody(connection);
  if (response.later) {
    connection.answerAwaited = true;
    laterAnswers_.emplace_back(handle, std::move(response.later));
    return true;
  }
  return WriteAnswer(handle, connection, std::move(response));
}

bool HttpServer::WriteAnswer(lws* handle, HttpConnection& connection, HttpResponse response) {
  using Body = ResponseWriter::Body;
  // A refusal for want of room is itself below kSmallAnswer, so it needs no check.
  return connection.writer.WriteResponse(handle, HasRoomFor(response) ? std::move(response) : RefuseAsBusy(),
                                         connection.isHead ? Body::described : Body::sent);
}

// An answer that is ready goes out when its connection can take it, as every other answer is written.
void HttpServer::AskLaterAnswers() {
  // A `later` function must not lead to another Answer with later work: that would add to the list
  // while erase_if walks it.
  std::erase_if(laterAnswers_, [this](auto& waiting) {
    auto& [handle, later] = waiting;
    HttpResponse response;
    if (!later(response)) return false;
    // The handle is null when the client has gone; the finished answer is then dropped.
    if (const auto found = connections_.find(handle); handle && found != connections_.end()) {
      found->second.ready = std::move(response);
      lws_callback_on_writable(handle);
    }
    return true;
  });
}

// The report on a small zip can run to many megabytes, and is held for as long as its client takes to read it.
bool HttpServer::HasRoomFor(const HttpResponse& response) const {
  // The new answer's own size is not counted. With 15 MiB held, one of 5 MiB still goes out and
  // brings the total to 20; from 16 MiB on, only small ones do.
  if (response.body.size() <= kSmallAnswer) return true;
  uint64_t held = 0;
  for (const auto& [handle, connection] : connections_) held += connection.writer.BytesHeld();
  return held < kAnswerBudget;
}

HttpResponse HttpServer::ResponseFor(const HttpConnection& connection) const {
  if (connection.route == Route::malformed) return RefuseMalformed(connection.faultStatus, connection.fault);
  if (connection.route == Route::hostRefused) return RefuseHost(connection.request);
  if (connection.route == Route::handler) return Dispatch(connection);
  if (connection.route == Route::unserved) return RefuseMethod(connection);
  // OnRequest sets `upload` for each request on the upload route, so what is left for ServeBuiltIn
  // is the `builtIn` route.
  return connection.upload ? connection.upload->Finish() : ServeBuiltIn(connection.request.path);
}

// RFC 9110 section 15.5.6: a path that takes other methods names them; one that has no route is not found.
HttpResponse HttpServer::RefuseMethod(const HttpConnection& connection) const {
  const std::string& path = connection.request.path;
  const bool isHandlerPath = IsHandlerPath(path);
  AllowedMethods allowed;
  if (isHandlerPath && settings_.handlerMethods) {
    allowed = settings_.handlerMethods(path);
  } else if (!isHandlerPath) {
    allowed.post = path.starts_with(kUploadFolder);
    // Must name the same paths as ServeBuiltIn. The last two count even without their hooks,
    // because they are then answered with "{}". PUT /health gets "GET, HEAD", and DELETE /certs/a
    // gets "POST".
    allowed.get = (path == "/" && settings_.rootPage) || path == "/health" || path == "/metrics";
  }
  const std::string methods = allowed.Text();
  // With no methods, ServeBuiltIn can only reach its own "not found" here, as each path that it
  // serves has set `get` above.
  if (methods.empty()) return isHandlerPath ? PlainAnswer(HttpStatus::kNotFound, "not found.\n") : ServeBuiltIn(path);
  HttpResponse response = PlainAnswer(HttpStatus::kMethodNotAllowed, "method not allowed: " + connection.method +
                                                                         "; this path takes " + methods + ".\n");
  response.headers.emplace_back("allow", methods);
  return response;
}

// A refusal noted while the head or body came in becomes the answer here, and the handler is not
// called.
HttpResponse HttpServer::Dispatch(const HttpConnection& connection) const {
  switch (connection.refusal) {
    case Refusal::rateLimited:
      return PlainAnswer(HttpStatus::kTooManyRequests, "too many requests; try again in a minute.\n");
    case Refusal::lengthMissing:
      return PlainAnswer(HttpStatus::kLengthRequired, "a Content-Length header is required\n");
    case Refusal::tooLarge:
      return PlainAnswer(HttpStatus::kContentTooLarge,
                         "request body too large (limit " + std::to_string(connection.maxBody) + " bytes)\n");
    case Refusal::budgetExceeded:
      return RefuseAsBusy();
    case Refusal::none:
      break;
  }
  HttpResponse response;
  // When the handler returns false, whatever it put in `response` is discarded.
  if (settings_.handler && settings_.handler(connection.request, response)) return response;
  return PlainAnswer(HttpStatus::kNotFound, "not found.\n");
}

HttpResponse HttpServer::ServeBuiltIn(const std::string& path) const {
  if (path == "/" && settings_.rootPage) {
    HttpResponse page;
    SendPage(page, settings_.rootPage());
    return page;
  }
  if (path == "/health") {
    // Stays true without a hook, which gives 200 with "{}".
    bool healthy = true;
    // Called in a statement of its own: the hook sets `healthy`, which the next line reads to
    // choose between 200 and 503.
    std::string json = settings_.healthJson ? settings_.healthJson(healthy) : "{}";
    return JsonAnswer(healthy ? HttpStatus::kOk : HttpStatus::kServiceUnavailable, std::move(json));
  }
  if (path == "/metrics") return JsonAnswer(HttpStatus::kOk, settings_.metricsJson ? settings_.metricsJson() : "{}");
  return PlainAnswer(HttpStatus::kNotFound,
                     "not found. Try GET /, GET /health, GET /metrics, or POST /certs/<slot>.\n");
}

}  // namespace QVRSc
