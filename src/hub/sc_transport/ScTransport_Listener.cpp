// The hub function's side: the listener's life, and the life of the connections that it accepts.

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdio>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/SentChain.h"
#include "hub/sc_transport/ClientFrameCheck.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/sc_transport/ScAudit.h"
#include "hub/sc_transport/ScTls.h"
#include "hub/sc_transport/ScTransport_Internal.h"
#include "hub/sc_transport/TlsKeyLog.h"
#include "hub/sc_transport/WssUri.h"
#include "platform/FileLock.h"
#include "platform/FileReading.h"
#include "platform/net/ListeningSocket.h"
#include "platform/net/TlsKeyUpdates.h"

namespace {

constexpr std::chrono::milliseconds kLongestDrain{1000};
constexpr int kRetrySeconds = kListenRetryPeriod.count();
constexpr int kRefuse = 1;
constexpr const char* kHeadNotFound = "request head not understood";

using Phase = ScConnection::Phase;

// Empty when the header is absent or longer than 255 octets.
std::string RequestedSubprotocols(lws* handle) {
  char header[256];
  return lws_hdr_copy(handle, header, sizeof header, WSI_TOKEN_PROTOCOL) > 0 ? header : "";
}

void DisableSessionResumption(SSL_CTX* context) {
  SSL_CTX_set_num_tickets(context, 0);
  SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
}

bool ListContains(std::string_view list, std::string_view name) {
  for (size_t start = 0; start < list.size();) {
    const size_t end = std::min(list.find(',', start), list.size());
    if (TrimSpaces(list.substr(start, end - start)) == name) return true;
    start = end + 1;
  }
  return false;
}

bool WriteBadRequest(lws* handle, const std::string& body) {
  std::string answer(LWS_PRE, '\0');
  answer += Format(
      "HTTP/1.1 400 Bad Request\r\ncontent-type: text/plain\r\ncontent-length: %zu\r\nconnection: close\r\n\r\n%s",
      body.size(), body.c_str());
  return lws_write(handle, reinterpret_cast<unsigned char*>(answer.data()) + LWS_PRE, answer.size() - LWS_PRE,
                   LWS_WRITE_HTTP_HEADERS) >= 0;
}

// As the connection log tells it.
constexpr char kSubprotocolFix[] = "Set the device to connect to a hub (hub.bsc.bacnet.org), not a direct connection";

void LogConnected(const ScPeerInfo& peer) {
  const std::string device = DeviceLabel(peer);
  Print(LogLevel::info, stdout, "BACnet/SC: accepted WebSocket connection - %s\n", device.c_str());
  Log(LogLevel::info, "SC audit: %s connected, certificate \"%s\"", device.c_str(), peer.certificateSubject.c_str());
  RecordConnectionEvent(ScEventKind::kConnected, peer.address, peer.certificateSubject, "",
                        "TLS and WebSocket done; waiting for its Connect-Request");
}

void LogDisconnected(const ScConnection& connection) {
  const ScPeerInfo& peer = connection.peer;
  const std::string howItEnded = connection.HowItEnded();
  // One line for each leave: how it ended says who closed it, and with which code.
  Log(LogLevel::info, "SC audit: %s disconnected - BACnet/SC device VMAC %s, UUID %s, certificate \"%s\" - %s",
      DeviceLabel(peer).c_str(), peer.vmac.empty() ? "?" : peer.vmac.c_str(),
      peer.uuid.empty() ? "?" : peer.uuid.c_str(), peer.certificateSubject.c_str(), howItEnded.c_str());
  RecordConnectionEvent(ScEventKind::kDisconnected, peer.address, peer.certificateSubject, "", howItEnded);
}

void ReportFramingFault(const ScConnection& connection, const char* fault) {
  Print(LogLevel::warning, stderr, "BACnet/SC: %s broke the WebSocket framing (%s) - closing (1002)\n",
        connection.Label().c_str(), fault);
}

}  // namespace

bool ScTransport::StartListening(const std::string& uri) {
  wantedListenUri_ = uri;
  if (!protocols_) return FailToListen("StartListening called before Configure()");
  if (listener_ && listenUri_ == uri) return true;
  if (listener_) StopListener();
  // As a dial does, it waits for the files to be whole: a later pass starts it.
  if (FilesBeingSaved()) return false;
  if (!startThrottle_.Allow(clock_())) return false;

  const std::optional<WssUri> parsed = ParseWssUri(uri);
  if (!parsed) return FailToListen("cannot start listening: \"" + uri + "\" is not a valid wss://host:port/... URI");

  using enum ScListenFailure::Cause;
  // Held until the context has read the files.
  FileLock hold;
  if (std::string reason; !FilesReady(hold, reason)) {
    return FailToListen("cannot start listening on " + uri + ": " + reason, {unfinishedChange, 0, reason});
  }
  // A file that the hub may not read is kept: only its owner or mode is wrong.
  if (const std::string denied = DeniedCertificateFile(files_); !denied.empty()) {
    return FailToListen("cannot start listening on " + uri + ": " + denied + " (the hub retries every 5 s)",
                        {fileAccess, 0, denied});
  }
  if (const std::string missing = MissingCertificateFiles(files_); !missing.empty()) {
    return FailToListen("cannot start listening on " + uri + ": certificate file(s) missing/unreadable: " + missing +
                            ". " + CertificateSteps(files_),
                        {certificates, 0, "certificate files are missing"});
  }
  if (!DiagnoseCertificates(files_, diagnosisThrottle_.Allow(clock_()))) {
    return FailToListen("cannot start listening on " + uri +
                            ": certificate/private key mismatch (see the \"DOES NOT MATCH\" line above). Fix the "
                            "cert/key pair under --sc-cert-dir; the hub retries on its own.",
                        {certificates, 0, "the private key does not match the hub's certificate"});
  }
  // The library would try the locked key at each retry and log its own refusal every time.
  if (const std::string locked = LockedHubKeyText(files_.key); !locked.empty()) {
    return FailToListen("cannot start listening on " + uri + ": " + locked + ". " + kLockedHubKeyFix,
                        {keyPassword, 0, locked});
  }
  const std::string host = parsed->host == "0.0.0.0" ? "" : parsed->Address();
  revocationListRefused_ = false;
  if (int socketError = 0; !CreateListener(host, parsed->port, socketError)) {
    if (socketError != 0) {
      const std::string problem = ListenErrorText(socketError, host, parsed->port);
      return FailToListen(
          Format("cannot listen on %s: %s - retrying every %d s", uri.c_str(), problem.c_str(), kRetrySeconds),
          {port, socketError, problem, ListenPermissionFix(socketError, parsed->port, "sc-port")});
    }
    if (revocationListRefused_) {
      return FailToListen(Format("cannot start listening on %s: TLS could not be set up from the revocation list "
                                 "%s (see the messages above) - retrying every %d s",
                                 uri.c_str(), files_.revocationList.c_str(), kRetrySeconds),
                          {revocationList, 0, "the revocation-list file " + files_.revocationList + " can't be used"});
    }
    return FailToListen(Format("cannot start listening on %s: TLS could not be set up from the certificate files "
                               "or the revocation list (see the messages above) - retrying every %d s",
                               uri.c_str(), kRetrySeconds),
                        {certificates, 0, "TLS could not be set up from the certificate files or the revocation list"});
  }

  listenUri_ = uri;
  if (onListenerTlsSetUp_) onListenerTlsSetUp_();
  startFailureReported_ = false;
  listenFailure_ = {};
  startThrottle_.Reset();
  Log(LogLevel::success,
      "BACnet/SC: listening for WebSocket/TLS connections on %s (subprotocol \"%s\", TLS 1.3, mutual auth)",
      uri.c_str(), subprotocol_.c_str());
  if (TlsKeyLogIsOn()) {
    Log(LogLevel::warning,
        "BACnet/SC: TLS key log ON - this listener's session secrets go to \"%s\" (--sc-keylog-file)",
        TlsKeyLogPath().c_str());
  }
  return true;
}

// A run of failures is reported once, and again when its cause changes, so that the console does not blame the
// certificates for a port that another program has taken since.
bool ScTransport::FailToListen(const std::string& reason, ScListenFailure failure) {
  const bool newCause = failure.cause != listenFailure_.cause || failure.socketError != listenFailure_.socketError;
  listenFailure_ = std::move(failure);
  // Until the CA's response is installed the hub has no certificate, as it should: that is a step to take, not a fault.
  const bool noCertificateYet =
      listenFailure_.cause == ScListenFailure::Cause::certificates && !IsRegularFile(files_.certificate);
  if (!std::exchange(startFailureReported_, true) || newCause)
    Print(noCertificateYet ? LogLevel::warning : LogLevel::error, stderr, "BACnet/SC: %s\n", reason.c_str());
  return false;
}

bool ScTransport::CreateListener(const std::string& host, uint16_t port, int& socketError) {
  lws_context_creation_info info = ContextInfo();
  info.user = this;
  info.protocols = protocols_->listener.data();
  info.ssl_cert_filepath = files_.certificate.c_str();
  info.ssl_private_key_filepath = files_.key.c_str();
  info.ssl_ca_filepath = files_.issuers.c_str();
  info.ssl_options_set = kOnlyTls13;
  info.options |= LWS_SERVER_OPTION_REQUIRE_VALID_OPENSSL_CLIENT_CERT;
  // Room for every head that the screen lets through, with what the library keeps of each line besides.
  if (headScreen_) info.max_http_header_data = 2 * LwsContext::kMostHeadOctets;

  listener_ = LwsContext::CreateServer(
      pollList_, info, host, port,
      [this](const std::string& address) {
        using enum ScAdmission::Verdict;
        const ScAdmission::Verdict verdict = admission_.Admit(address, connections_.size(), listenUri_, clock_());
        if (verdict == perAddressLimit || verdict == totalLimit) ++stats_.rateLimited;
        return verdict == admitted;
      },
      &socketError, headScreen_ ? LwsContext::HeadScreen(std::bind_front(&ScTransport::ScreenHead, this)) : nullptr);
  if (listener_) listener_->ReportTooManyKeyUpdates(LogTlsPeerEnded);
  return listener_ != nullptr;
}

// A device or hub that does this is faulty or hostile: nothing in BACnet/SC asks for new keys or resumes a session.
void ScTransport::LogTlsPeerEnded(const std::string& peer, TlsKeyUpdates::Excess excess) {
  LogFromPeer(QVRLog::LogSender(peer), LogLevel::warning, "BACnet/SC: closing the TLS connection of %s - %s",
              peer.c_str(), TlsKeyUpdates::Detail(excess).c_str());
}

LwsContext::HeadVerdict ScTransport::ScreenHead(std::string_view head, const std::string& peer) {
  LwsContext::HeadVerdict verdict = headScreen_(head, peer);
  // The answer's body says why, in a line.
  if (const size_t body = verdict.answer.find("\r\n\r\n"); body != std::string::npos) {
    RecordConnectionEvent(ScEventKind::kHeadRefused, peer, "", "", TrimSpaces(verdict.answer.substr(body)));
  }
  return verdict;
}

void ScTransport::StopListening(const std::string& uri) {
  if (wantedListenUri_ == uri) wantedListenUri_.clear();
  if (listener_ && listenUri_ == uri) StopListener();
}

void ScTransport::StopListener() {
  Print(LogLevel::info, stdout, "BACnet/SC: no longer listening on %s\n", listenUri_.c_str());
  EndAcceptedConnections("hub stopped listening", "it stopped listening");
  CloseListener();
}

void ScTransport::RestartListener() {
  const std::string uri = wantedListenUri_;
  Print(LogLevel::info, stdout, "BACnet/SC: reloading certificates - restarting the listener on %s\n", uri.c_str());
  EndAcceptedConnections("hub reloading its certificates", "it restarted its listener to use new certificates");
  CloseListener();
  startThrottle_.Reset();
  TellRevocationRefusalsAgain();  // the files have changed
  if (StartListening(uri)) return;
  Print(LogLevel::warning, stdout,
        "BACnet/SC: could not restart the listener on %s with the new certificates - retrying every %d s\n",
        uri.c_str(), kRetrySeconds);
}

// As at shutdown, each device is told with a close frame, after what waits for it: typically the acknowledgement of
// the very request that ends the listener. A close that the stack asked for first keeps its code; one that arrives
// meanwhile is closed as well. A device that does not answer its close frame is waited for no longer than the rest.
void ScTransport::EndAcceptedConnections(const char* onTheWire, const char* why) {
  ServiceUntil(kLongestDrain, [&] {
    for (const auto& [handle, connection] : connections_) {
      // A close under way in either direction, or a drop, is left to end as it began.
      if (connection->closeRequest || connection->phase != Phase::open) continue;
      connection->endedBecause = why;
      connection->RequestClose(CloseCode::goingAway, onTheWire);
      // The close frame is written once the frames that the stack has already read are answered.
      if (std::exchange(connection->paused, false)) connection->AllowReading(true);
    }
    return connections_.empty();
  });
}

void ScTransport::CloseListener() {
  listener_.reset();
  while (!connections_.empty()) OnClosed(connections_.begin()->first);
  toReadAgain_.clear();
  listenUri_.clear();
}

void ScTransport::CloseIdleConnections() {
  const auto now = clock_();
  if (connectRequestWait_.count() == 0 || !idleCheckThrottle_.Allow(now)) return;
  for (const auto& [handle, connection] : connections_) {
    if (connection->frameSeen || connection->closeRequest) continue;
    if (now - connection->connectedSince < connectRequestWait_) continue;
    const ScPeerInfo& peer = connection->peer;
    Log(LogLevel::warning,
        "SC: closing %s (certificate \"%s\") - no Connect-Request within %lld s of connecting (1008)",
        connection->Label().c_str(), peer.certificateSubject.c_str(),
        static_cast<long long>(connectRequestWait_.count()));
    connection->RequestClose(CloseCode::policyViolation, "no Connect-Request");
  }
}

int ScTransport::OnListenerEvent(lws* handle, int reason, void* user, void* in, size_t length) {
  switch (reason) {
    case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_SERVER_VERIFY_CERTS:
      InstallTlsKeyLogCallback(static_cast<SSL_CTX*>(user));
      RecordHandshakeFailures(static_cast<SSL_CTX*>(user), files_);
      TrustIssuersAsAnchors(static_cast<SSL_CTX*>(user), files_.certificate);
      CertStore::SendIssuersOnPath(static_cast<SSL_CTX*>(user), files_.issuers);
      ClientFrameCheck::CheckSessionsOf(static_cast<SSL_CTX*>(user));
      TlsKeyUpdates::WatchSessionsOf(static_cast<SSL_CTX*>(user), "", LogTlsPeerEnded);
      // No session is resumed: a resumed device would skip the certificate check, so one whose certificate has
      // expired since could rejoin. Sending no ticket also spares each join the copy of the session that OpenSSL
      // makes for every ticket, device certificate included.
      DisableSessionResumption(static_cast<SSL_CTX*>(user));
      revocationListRefused_ = !LoadRevocationList(static_cast<SSL_CTX*>(user), files_.revocationList, "listener",
                                                   files_.issuers, files_.certificate);
      return revocationListRefused_ ? kRefuse : 0;
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
      return ConfirmUpgrade(handle);
    case LWS_CALLBACK_ESTABLISHED:
      return OnEstablished(handle);
    default:
      break;
  }

  const auto found = connections_.find(handle);
  if (found == connections_.end()) return kKeepConnection;
  switch (reason) {
    case LWS_CALLBACK_RECEIVE:
      return OnFrameReceived(found->second, EventOctets(in, length));
    case LWS_CALLBACK_SERVER_WRITEABLE:
      OnWriteable(found->second);
      return kKeepConnection;
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
      ClientFrameCheck::RestoreCloseCode(lws_get_ssl(handle), in, length);
      return found->second->OnPeerInitiatedClose(EventOctets(in, length));
    case LWS_CALLBACK_CLOSED:
      found->second->OnLibraryClosed();
      OnClosed(handle);
      return kKeepConnection;
    case LWS_CALLBACK_WSI_DESTROY:
      OnClosed(handle);
      return kKeepConnection;
    default:
      return kKeepConnection;
  }
}

// No subprotocol, and direct connect, pass here: once the WebSocket is up, a close frame can give the reason.
int ScTransport::ConfirmUpgrade(lws* handle) {
  const std::string requested = RequestedSubprotocols(handle);
  if (requested.empty() || ListContains(requested, subprotocol_) ||
      ListContains(requested, kDirectConnectSubprotocol)) {
    return kKeepConnection;
  }
  const std::string address = PeerAddressText(handle);
  const std::string shown = LogSafeText(requested);
  Log(LogLevel::warning,
      "BACnet/SC: refusing a WebSocket upgrade from %s - it asked for subprotocol(s) \"%s\", this hub speaks \"%s\" "
      "(HTTP 400). %s",
      address.c_str(), shown.c_str(), subprotocol_.c_str(), kSubprotocolFix);
  RecordConnectionEvent(ScEventKind::kSubprotocol, address, "", "",
                        "asked for \"" + shown + "\"; this hub speaks \"" + subprotocol_ + "\"");
  const std::string body = "unsupported WebSocket subprotocol; this BACnet/SC hub accepts \"" + subprotocol_ + "\"\n";
  return WriteBadRequest(handle, body) ? kRefuse : kCloseConnection;
}

int ScTransport::OnEstablished(lws* handle) {
  // The library answers with the first name that it knows, and binds a request without any to the hub's.
  const std::string requested = RequestedSubprotocols(handle);
  if (!ListContains(requested, subprotocol_) || lws_get_protocol(handle)->name != subprotocol_) {
    const std::string shown = LogSafeText(requested);
    const std::string address = PeerAddressText(handle);
    Print(LogLevel::warning, stderr,
          "BACnet/SC: rejecting connection from %s - client asked for subprotocol(s) \"%s\", not \"%s\". %s\n",
          address.c_str(), shown.c_str(), subprotocol_.c_str(), kSubprotocolFix);
    const bool directConnect = ListContains(requested, kDirectConnectSubprotocol);
    const std::string asked = requested.empty() ? "asked for no subprotocol" : "asked for \"" + shown + "\"";
    RecordConnectionEvent(ScEventKind::kSubprotocol, address, "", "",
                          asked + "; this hub speaks \"" + subprotocol_ + "\" - closed with code 1002");
    return CloseWith(
        handle, CloseCode::protocolError,
        directConnect ? "direct-connect (dc.bsc.bacnet.org) not supported by this hub" : "unsupported subprotocol");
  }

  const auto connection = std::make_shared<ScConnection>();
  connection->clientNumber = nextClientNumber_++;
  connection->peer.name = listenUri_ + std::string(kClientNumberMark) + std::to_string(connection->clientNumber);
  connection->sourceUri = listenUri_;
  connection->connectedSince = clock_();
  connection->Open(handle);
  // From here on one read takes in all the records that wait, where there would be two reads for each. Not before:
  // the library reads the upgrade request only when poll finds the socket readable.
  if (SSL* tls = lws_get_ssl(handle)) {
    SSL_set_read_ahead(tls, 1);
    TlsKeyUpdates::Follow(tls, OnRecordRead, handle);
  }
  connections_.emplace(handle, connection);
  byClientNumber_.emplace(connection->clientNumber, connection);
  peersChanged_ = true;
  ++stats_.connects;
  LogConnected(connection->peer);

  ClientFrameCheck* frameCheck = ClientFrameCheck::Of(lws_get_ssl(handle));
  if (!frameCheck || !frameCheck->SawRequestHead()) {
    ReportUncheckedReads(frameCheck);
    if (!frameCheck) return kKeepConnection;
    // Where its frames begin is unknown, so none of them could be checked.
    ReportFramingFault(*connection, kHeadNotFound);
    return connection->CloseNow(CloseCode::protocolError, kHeadNotFound);
  }
  if (frameCheck->Fault()) {
    // It sent a faulty frame right behind its request, before the hub had answered it.
    ReportFramingFault(*connection, frameCheck->Fault());
    return connection->CloseNow(CloseCode::protocolError, frameCheck->Fault());
  }
  frameCheck->Arm(&ScTransport::OnFramingFault, handle);
  return kKeepConnection;
}

// Said once: the cause is the program's or its libraries', the same for every connection.
void ScTransport::ReportUncheckedReads(const ClientFrameCheck* frameCheck) {
  if (std::exchange(uncheckedReadsReported_, true)) return;
  if (!frameCheck) {
    Log(LogLevel::error,
        "BACnet/SC: devices' WebSocket frames reach the stack unchecked for framing faults (frames without a mask "
        "among them) - libwebsockets does not read TLS through this program's SSL_read (OpenSSL linked statically, a "
        "libwebsockets that reads with SSL_read_ex, or another TLS library)");
    return;
  }
  Log(LogLevel::error,
      "BACnet/SC: the WebSocket frame check did not see the end of a request head that libwebsockets took - it reads "
      "heads in a way that the check does not know; such devices are closed with 1002");
}

// Called from inside the library's read: the close waits until it has handed on the frames that came before. Said at
// once, since a device that sends on may be dropped before its close frame can leave.
void ScTransport::OnFramingFault(void* handle, const char* fault) {
  auto* connectionHandle = static_cast<lws*>(handle);
  auto* transport = static_cast<ScTransport*>(lws_context_user(lws_get_context(connectionHandle)));
  if (const auto found = transport->connections_.find(connectionHandle); found != transport->connections_.end()) {
    found->second->framingFault = fault;
    ReportFramingFault(*found->second, fault);
    transport->framingFaults_.emplace_back(found->second, fault);
  }
}

void ScTransport::RefuseFraming(ScConnection& connection, const char* fault) {
  if (connection.phase != Phase::open || connection.closeRequest) return;
  connection.RequestClose(CloseCode::protocolError, fault);
  if (std::exchange(connection.paused, false)) connection.AllowReading(true);
}

void ScTransport::OnClosed(lws* handle) {
  const ConnectionPtr connection = std::move(connections_.extract(handle).mapped());
  byClientNumber_.erase(connection->clientNumber);
  peersChanged_ = true;
  connection->OnSocketGone();

  const uint16_t code = connection->peerCloseCode;
  const bool orderly = code == 0 || code == static_cast<uint16_t>(CloseCode::normal);
  const ScWebSocketStatus status = orderly ? ScWebSocketStatus::closed : ScWebSocketStatus::closedWithError;
  received_.QueueStatusEvent(connection, status, code);
  ++stats_.disconnects;
  LogDisconnected(*connection);
}
