#include "hub/http/HttpServer.h"

#include <libwebsockets.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/certs/SentChain.h"
#include "hub/http/HeadScreen.h"
#include "hub/http/HttpsOnlyAnswer.h"
#include "platform/FileReading.h"
#include "platform/net/ClearAnswer.h"
#include "platform/net/ListeningSocket.h"
#include "platform/net/LwsContext.h"
#include "platform/net/TlsKeyUpdates.h"

namespace QVRSc {
namespace {

constexpr size_t kReceiveBufferSize = 4096;
constexpr char kDefaultBindAddress[] = "127.0.0.1";

void AddTlsSettings(const HttpServerSettings& settings, lws_context_creation_info& info) {
  info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  info.ssl_cert_filepath = settings.tlsCertPath.c_str();
  info.ssl_private_key_filepath = settings.tlsKeyPath.c_str();
  // Set even when empty: without it OpenSSL would ask on the console for the password of an encrypted key.
  info.ssl_private_key_password = settings.tlsKeyPassword.c_str();
  info.ssl_options_set = SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1;
  info.alpn = "http/1.1";
}

// The server whose TLS context it is, for what OpenSSL reports of a handshake.
int ServerIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Marks a session whose plain HTTP is on record, so that it is recorded once.
int ReportedIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// OpenSSL calls this as each SSL_accept returns. A handshake refused for a request line where the client's hello
// belongs ("GET ", "POST ", "HEAD ", "PUT ") leaves that reason behind; the library then closes without a word.
void OnHandshakeStep(const SSL* constSession, int where, int result) {
  if ((where & SSL_CB_ACCEPT_EXIT) == 0 || result > 0 || SSL_is_init_finished(constSession)) return;
  const unsigned long error = ERR_peek_error();
  if (ERR_GET_LIB(error) != ERR_LIB_SSL || ERR_GET_REASON(error) != SSL_R_HTTP_REQUEST) return;
  auto* session = const_cast<SSL*>(constSession);
  auto* server = static_cast<const HttpServer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(session), ServerIndex()));
  if (!server || SSL_get_ex_data(session, ReportedIndex())) return;
  SSL_set_ex_data(session, ReportedIndex(), session);
  server->OnPlainHttpOnTlsPort(session);
}

}  // namespace

HttpServer::HttpServer(PollList& pollList, Clock clock) : pollList_(pollList), clock_(std::move(clock)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(HttpServerSettings settings) {
  Stop();
  ApplySettings(std::move(settings));
  int socketError = 0;
  context_ = AreTlsFilesRegular() ? CreateContext(socketError) : nullptr;
  if (!context_) {
    const std::string cause = socketError != 0 ? ListenErrorText(socketError, settings_.bindAddress, settings_.port)
                                               : "the HTTPS certificate or key could not be loaded";
    // A browser pointed at the port then shows the page of whoever holds it, most often a hub started twice.
    const std::string taken =
        socketError == EADDRINUSE
            ? Format(
                  " - another program, perhaps another hub, holds port %u, so a page there is that program's, not "
                  "this hub's: stop it, or give this hub another http-port",
                  settings_.port)
            : "";
    const std::string permission = ListenPermissionFix(socketError, settings_.port, "http-port");
    Log(LogLevel::error,
        "HTTP server: failed to start on %s:%u (%s). This hub's web page, with its health check and certificate "
        "upload, is NOT available this run%s; BACnet/SC is unaffected.%s%s",
        settings_.bindAddress.c_str(), settings_.port, cause.c_str(), taken.c_str(), permission.empty() ? "" : " ",
        permission.empty() ? "" : (permission + ".").c_str());
    return false;
  }
  if (!IsHttps()) context_->ReportTlsOnPlainPort([this](const std::string& peer) { LogTlsOnPlainPort(peer); });
  if (IsHttps()) {
    context_->ReportTooManyKeyUpdates(
        [this](const std::string& peer, TlsKeyUpdates::Excess excess) { LogTlsPeerEnded(peer, excess); });
  }
  LogListening();
  return true;
}

// Most often a BACnet/SC device given the web port's number in the hub's wss:// URI: nothing else would say so.
void HttpServer::LogTlsOnPlainPort(const std::string& peer) const {
  const std::string scPort = settings_.scPort == 0 ? "" : Format(" %u", settings_.scPort);
  LogFromPeer(QVRLog::LogSender(peer), LogLevel::warning,
              "HTTP: %s began TLS on the web port %u, which serves plain HTTP, and was refused. A BACnet/SC device "
              "dials the hub's own port (sc-port%s): give it the hub's wss:// URI with that port, not the web port's",
              peer.c_str(), settings_.port, scPort.c_str());
}

// No browser does this: a key lasts for far more than a page ever sends.
void HttpServer::LogTlsPeerEnded(const std::string& peer, TlsKeyUpdates::Excess excess) const {
  LogFromPeer(QVRLog::LogSender(peer), LogLevel::warning,
              "HTTP: closing the HTTPS connection of %s on the web port %u - %s", peer.c_str(), settings_.port,
              TlsKeyUpdates::Detail(excess).c_str());
}

// Most often a browser given http:// for the page. As web servers do, it is told in plain HTTP which URL to open,
// where it would otherwise show only that the connection was reset.
void HttpServer::OnPlainHttpOnTlsPort(SSL* session) const {
  const int socket = SSL_get_fd(session);
  // A browser that has its answer may close at once, and its address with it.
  const std::string peer = PeerAddressOf(socket).host;
  AnswerInClear(socket, [this](std::string_view headRest) {
    return HttpsOnlyAnswer(headRest, settings_.port, settings_.hostCheck);
  });
  LogFromPeer(QVRLog::LogSender(peer), LogLevel::warning,
              "HTTP: %s sent plain HTTP to the web port %u, which serves HTTPS only (http-tls), and was answered 400 "
              "with the https:// URL. Open the page as https://<the hub's address>:%u/, not http://",
              peer.c_str(), settings_.port, settings_.port);
}

// The library would wait on a FIFO for ever, and read a device without end.
bool HttpServer::AreTlsFilesRegular() const {
  if (!IsHttps()) return true;
  for (const std::string& path : {settings_.tlsCertPath, settings_.tlsKeyPath}) {
    ReadFailure failure = ReadFailure::none;
    if (OpenRegularFile(path, failure) || failure != ReadFailure::notRegular) continue;
    Log(LogLevel::error, "HTTP server: the HTTPS file %s", ReadFailureText(failure, path).c_str());
    return false;
  }
  return true;
}

void HttpServer::Stop() {
  context_.reset();
  connections_.clear();
  laterAnswers_.clear();
  bodyBytesHeld_ = 0;
}

void HttpServer::Service() {
  if (!context_) return;
  context_->Service();
  AskLaterAnswers();
}

bool HttpServer::HasPendingWork() const { return context_ && context_->HasPendingWork(); }

void HttpServer::ApplySettings(HttpServerSettings settings) {
  settings_ = std::move(settings);
  if (settings_.bindAddress.empty()) settings_.bindAddress = kDefaultBindAddress;
  connectionRate_.SetRates(settings_.rateLimit, settings_.rateLimitTotal);
}

std::unique_ptr<LwsContext> HttpServer::CreateContext(int& socketError) {
  constexpr auto HttpProtocolCallback = [](lws* handle, lws_callback_reasons reason, void* user, void* in,
                                           size_t length) {
    if (!handle) return 0;
    auto* server = static_cast<HttpServer*>(lws_context_user(lws_get_context(handle)));
    if (reason == LWS_CALLBACK_OPENSSL_LOAD_EXTRA_SERVER_VERIFY_CERTS) {
      // A browser that trusts only the site's root needs the issuing CA, wherever the hub keeps it.
      auto* context = static_cast<SSL_CTX*>(user);
      CertStore::SendIssuersOnPath(context, server->settings_.tlsIssuersPath);
      TlsKeyUpdates::WatchSessionsOf(context, "", [server](const std::string& peer, TlsKeyUpdates::Excess excess) {
        server->LogTlsPeerEnded(peer, excess);
      });
      if (SSL_CTX_set_ex_data(context, ServerIndex(), server) == 1) SSL_CTX_set_info_callback(context, OnHandshakeStep);
      return 0;
    }
    return server->OnHttpEvent(handle, reason, in, length) ? 0 : -1;
  };
  static constexpr lws_protocols kProtocols[] = {{"http", HttpProtocolCallback, 0, kReceiveBufferSize, 0, nullptr, 0},
                                                 {}};

  lws_context_creation_info info{};
  info.protocols = kProtocols;
  info.user = this;
  // The library closes a connection that has been silent for this long. The limit on a body must come first.
  info.timeout_secs = (kBodyTimeLimit + std::chrono::seconds(5)).count();
  if (IsHttps()) AddTlsSettings(settings_, info);
  // Room for every head that the screen lets through, with what the library keeps of each line besides.
  info.max_http_header_data = 2 * LwsContext::kMostHeadOctets;
  return LwsContext::CreateServer(
      pollList_, info, settings_.bindAddress, settings_.port,
      [this](const std::string& address) { return AdmitConnection(address); }, &socketError,
      [this](std::string_view head, const std::string& peer) { return ScreenHead(head, peer); });
}

bool HttpServer::AdmitConnection(const std::string& address) {
  const ConnectionRate::Verdict verdict = connectionRate_.Check(address, clock_());
  if (verdict == ConnectionRate::Verdict::admitted) return true;
  const std::string uri =
      Format("%s://%s:%u", IsHttps() ? "https" : "http", settings_.bindAddress.c_str(), settings_.port);
  connectionRate_.WarnOfRefusal(verdict, address, uri, "HTTP", "--http-rate-limit",
                                IsHttps() ? "the TLS handshake" : "its request was read");
  return false;
}

LwsContext::HeadVerdict HttpServer::ScreenHead(std::string_view head, const std::string& peer) {
  HeadScreening screening = ScreenRequestHead(head);
  if (screening.status != 0) LogMalformed(screening.status, screening.method, screening.target, peer, screening.fault);
  return VerdictOf(std::move(screening));
}

void HttpServer::LogListening() const {
  const std::string& address = settings_.bindAddress;
  Log(LogLevel::success,
      "HTTP server: listening on %s://%s:%u (GET /health, GET /metrics - no auth; POST /certs/<slot> - %s)",
      IsHttps() ? "https" : "http", address.c_str(), settings_.port,
      settings_.uploadToken.empty() ? "DISABLED, http-upload-token not configured"
                                    : "requires Authorization: Bearer <http-upload-token>");
  if (address == kDefaultBindAddress || address == "localhost") return;

  if (IsHttps()) {
    Log(LogLevel::info,
        "HTTP server: bound to %s over HTTPS - GET /, /health and /metrics need no authentication; anyone who can "
        "reach this address can read them.",
        address.c_str());
  } else {
    Log(LogLevel::warning,
        "HTTP server: bound to %s, NOT 127.0.0.1/localhost, over PLAIN HTTP - GET /, /health and /metrics (no "
        "authentication) and the POST /certs/<slot> bearer token travel unencrypted. Turn on --http-tls, or use an "
        "SSH tunnel or a TLS reverse proxy - see the manual (manual.pdf: on the hub's web page, and in "
        "share/doc/BACnetSCHub where the hub is installed), section 9 \"Security\", \"The web server\".",
        address.c_str());
  }
}

}  // namespace QVRSc
