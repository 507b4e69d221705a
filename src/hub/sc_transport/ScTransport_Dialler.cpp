// The hub connector's side: connections that this hub opens to other hubs.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/SentChain.h"
#include "hub/sc_transport/ClientFrameCheck.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/sc_transport/ScTls.h"
#include "hub/sc_transport/ScTransport_Internal.h"
#include "hub/sc_transport/TlsKeyLog.h"
#include "hub/sc_transport/WssUri.h"
#include "platform/FileLock.h"
#include "platform/net/SslReadHook.h"
#include "platform/net/TlsKeyUpdates.h"

namespace {

// The library reads the other hub's answer head a record at a time until it is whole, in one pass: each record costs
// two reads and a decryption, and a head of 4 KiB may come in as many. As many a pass as of a device's head.
constexpr int kMostHubRecordsInOnePass = 16;

__attribute__((format(printf, 1, 2))) bool FailToConnect(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print(LogLevel::warning, stderr, "BACnet/SC: %s\n", FormatList(format, arguments).c_str());
  va_end(arguments);
  return false;
}

bool IsControlOctet(unsigned char octet) { return std::iscntrl(octet); }

// The library's own reason for a certificate that this hub refused is only "connect SSL err 1" and an empty OpenSSL
// error; for a hub whose session was ended under it, whatever its read then met.
std::string FailureReason(lws* handle, const void* in) {
  SSL* tls = handle ? lws_get_ssl(handle) : nullptr;
  if (const char* ended = TlsKeyUpdates::EndedBecause(tls)) return ended;
  std::string refusal = DialledHubCertificateRefusal(tls);
  return refusal.empty() ? std::string(in ? static_cast<const char*>(in) : "") : refusal;
}

// The library ignores a failure here, so a bad revocation file has to fail every verification instead.
void SetUpConnectorTls(SSL_CTX* context, const ScTlsFiles& files) {
  InstallTlsKeyLogCallback(context);
  TrustIssuersAsAnchors(context, files.certificate);
  CertStore::SendIssuersOnPath(context, files.issuers);
  // The other hub's close codes that the library does not know are hidden from it, as a device's are.
  ClientFrameCheck::CheckSessionsOf(context, ClientFrameCheck::Sender::hub);
  SslReadHook::PaceReadsOf(context, kMostHubRecordsInOnePass);
  if (!LoadRevocationList(context, files.revocationList, "connector")) RequireRevocationCheck(context);
}

}  // namespace

bool ScTransport::Connect(const std::string& uri) {
  const std::string shown = LogSafeText(uri);
  if (!protocols_) return FailToConnect("Connect(\"%s\") requested before Configure()", shown.c_str());
  // The files are read when they are whole, in a later pass: the dial's outcome comes as a status event in any case.
  if (FilesBeingSaved()) {
    WriteQueuedFrames();
    DestroyHubContext(uri);
    if (std::ranges::find(dialsAwaitingFiles_, uri) == dialsAwaitingFiles_.end()) dialsAwaitingFiles_.push_back(uri);
    return true;
  }

  // Held until the context has read the files.
  FileLock hold;
  if (std::string reason; !FilesReady(hold, reason)) return RefuseConnect(shown, reason);
  if (const std::string denied = DeniedCertificateFile(files_); !denied.empty()) return RefuseConnect(shown, denied);
  if (const std::string missing = MissingCertificateFiles(files_); !missing.empty()) {
    return RefuseConnect(shown, "certificate file(s) missing/unreadable: " + missing + ". " + CertificateSteps(files_));
  }
  if (!DiagnoseCertificates(files_, diagnosisThrottle_.Allow(clock_()))) {
    return RefuseConnect(shown,
                         "certificate/private key mismatch (see the \"DOES NOT MATCH\" line above). Fix the cert/key "
                         "pair under --sc-cert-dir.");
  }
  // The library would try the locked key at each attempt and log its own refusal every time.
  if (const std::string locked = LockedHubKeyText(files_.key); !locked.empty()) {
    return RefuseConnect(shown, locked + ". " + kLockedHubKeyFix);
  }
  // Any client may have written the URI: a control octet could add headers to the upgrade request, or forge the log.
  const std::optional<WssUri> target = ParseWssUri(uri);
  if (!target || target->host.empty() || std::ranges::any_of(uri, IsControlOctet)) {
    return FailToConnect("cannot Connect(): \"%s\" is not a valid wss://host:port/path URI", shown.c_str());
  }
  lastConnectRefusal_.clear();
  connectRefusalReason_.clear();

  // A busy stack dials again in the very pass in which it said goodbye on the earlier connection.
  if (const auto earlier = hubConnections_.find(uri); earlier != hubConnections_.end()) {
    WriteWaitingFrames(*earlier->second->connection);
  }
  DestroyHubContext(uri);
  auto& hub = hubConnections_[uri] =
      std::make_unique<ScHubConnection>(ScHubConnection{*this, std::make_shared<ScConnection>(), nullptr});
  hub->connection->dialled = true;
  hub->connection->peer.name = uri;
  if (!CreateHubContext(*hub)) {
    DestroyHubContext(uri);
    return FailToConnect("Connect(\"%s\"): TLS could not be set up from the certificate files (see the messages above)",
                         shown.c_str());
  }
  // The library would look a name up itself, and relaying would wait with it.
  if (const std::string address = target->Address(); !HostLookup::IsNumericAddress(address)) {
    hub->target = *target;
    hub->lookup = HostLookup::Start(address, target->port);
  } else if (!Dial(*hub, *target, address)) {
    DestroyHubContext(uri);
    return FailToConnect("Connect(\"%s\"): the connection could not be opened", shown.c_str());
  }
  Print(LogLevel::info, stdout, "BACnet/SC: dialing out to %s (subprotocol \"%s\", TLS 1.3, mutual auth)\n",
        shown.c_str(), subprotocol_.c_str());
  return true;
}

// The connection of a dial that waited for the files, for its status event.
ScTransport::ConnectionPtr ScTransport::AwaitedHub(const std::string& uri) {
  auto connection = std::make_shared<ScConnection>();
  connection->dialled = true;
  connection->peer.name = uri;
  return connection;
}

// No socket was opened, so without an event the connection log would not show why this hub reaches no other. The stack
// asks again every few seconds: each new reason is recorded once.
bool ScTransport::RefuseConnect(const std::string& uri, const std::string& reason) {
  FailToConnect("cannot Connect(\"%s\"): %s", uri.c_str(), reason.c_str());
  connectRefusalReason_ = reason;
  std::string refusal = uri + '\n' + reason;
  if (refusal == lastConnectRefusal_) return false;
  lastConnectRefusal_ = std::move(refusal);
  RecordConnectionEvent(ScEventKind::kConnector, "?:?", "", "", "connecting to " + uri + " failed: " + reason);
  return false;
}

bool ScTransport::CreateHubContext(ScHubConnection& hub) {
  lws_context_creation_info info = ContextInfo();
  info.user = &hub;
  info.protocols = protocols_->connector.data();
  info.client_ssl_cert_filepath = files_.certificate.c_str();
  info.client_ssl_private_key_filepath = files_.key.c_str();
  info.client_ssl_ca_filepath = files_.issuers.c_str();
  info.ssl_client_options_set = kOnlyTls13;
  hub.context = LwsContext::CreateClient(pollList_, info);
  return hub.context != nullptr;
}

bool ScTransport::Dial(ScHubConnection& hub, const WssUri& target, const std::string& address) {
  lws_client_connect_info dial{};
  dial.context = hub.context->Handle();
  dial.address = address.c_str();
  dial.port = target.port;
  dial.path = target.path.c_str();
  dial.host = target.host.c_str();
  dial.origin = target.host.c_str();
  dial.protocol = subprotocol_.c_str();
  dial.alpn = kAlpn;
  dial.ssl_connection = LCCSCF_USE_SSL | LCCSCF_SKIP_SERVER_CERT_HOSTNAME_CHECK;

  lws* handle = lws_client_connect_via_info(&dial);
  if (!handle || hub.connection->phase == ScConnection::Phase::closed || hub.redial) return false;
  hub.connection->handle = handle;
  return true;
}

void ScTransport::DialWhenLookedUp() {
  for (const auto& [uri, hub] : hubConnections_) {
    if (hub->lookup) {
      std::optional<HostLookup::Answer> answer = hub->lookup->TakeAnswer();
      if (!answer) continue;
      hub->lookup.reset();
      if (answer->found.empty()) {
        OnHubConnectionFailed(hub->connection, nullptr,
                              Format("could not look up \"%s\": %s", hub->target.host.c_str(), answer->error.c_str()));
        continue;
      }
      hub->untried = std::move(answer->found);
    } else if (!std::exchange(hub->redial, false)) {
      continue;
    }
    DialNextAddress(*hub);
  }
}

void ScTransport::DialNextAddress(ScHubConnection& hub) {
  const std::string address = hub.untried.front();
  hub.untried.erase(hub.untried.begin());
  if (!Dial(hub, hub.target, address) && hub.connection->phase != ScConnection::Phase::closed && !hub.redial) {
    OnHubConnectionFailed(hub.connection, nullptr, "the connection could not be opened");
  }
}

// The stack hears nothing more of the connection, not even what is already queued.
void ScTransport::DestroyHubContext(const std::string& uri) {
  const auto found = hubConnections_.find(uri);
  if (found == hubConnections_.end()) return;
  found->second->connection->OnSocketGone();
  found->second->context.reset();
  received_.PurgeConnection(uri);
  hubConnections_.erase(found);
  ResumeReadFlowControl();
}

int ScTransport::OnHubConnectionEvent(ScHubConnection& hub, lws* handle, int reason, void* user, void* in,
                                      size_t length) {
  const ConnectionPtr& connection = hub.connection;
  if (connection->phase == ScConnection::Phase::closed) return kKeepConnection;

  switch (reason) {
    case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS:
      SetUpConnectorTls(static_cast<SSL_CTX*>(user), files_);
      // The other hub may send key updates and tickets from its handshake on, before the library tells of it.
      TlsKeyUpdates::WatchSessionsOf(static_cast<SSL_CTX*>(user), "hub \"" + connection->peer.name + "\"",
                                     LogTlsPeerEnded);
      break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      if (!hub.untried.empty()) {
        // The library would have tried the next address itself, had it looked the name up.
        Print(LogLevel::warning, stderr,
              "BACnet/SC: Connect(\"%s\") to %s failed: %s - trying the next address of the hub\n",
              connection->peer.name.c_str(), PeerAddressText(handle).c_str(),
              LogSafeText(FailureReason(handle, in)).c_str());
        connection->handle = nullptr;
        hub.redial = true;
        break;
      }
      OnHubConnectionFailed(connection, handle, FailureReason(handle, in));
      break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      hub.untried.clear();
      OnHubConnected(connection, handle);
      break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
      return OnFrameReceived(connection, EventOctets(in, length));
    case LWS_CALLBACK_CLIENT_WRITEABLE:
      OnWriteable(connection);
      break;
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
      ClientFrameCheck::RestoreCloseCode(lws_get_ssl(handle), in, length);
      return connection->OnPeerInitiatedClose(EventOctets(in, length));
    case LWS_CALLBACK_CLIENT_CLOSED:
    case LWS_CALLBACK_WSI_DESTROY:
      if (handle != connection->handle) break;
      if (reason == LWS_CALLBACK_CLIENT_CLOSED && connection->phase != ScConnection::Phase::dialling) {
        connection->OnLibraryClosed();
      }
      if (connection->phase == ScConnection::Phase::dialling) {
        OnHubConnectionFailed(connection, nullptr, "");
      } else {
        OnHubConnectionClosed(connection);
      }
      break;
    default:
      break;
  }
  return kKeepConnection;
}

void ScTransport::OnHubConnected(const ConnectionPtr& connection, lws* handle) {
  connection->Open(handle);
  const ScPeerInfo& peer = connection->peer;
  Log(LogLevel::success, "SC audit: connected to hub \"%s\" (%s), certificate \"%s\"", peer.name.c_str(),
      peer.address.c_str(), peer.certificateSubject.c_str());
  received_.QueueStatusEvent(connection, ScWebSocketStatus::connected, 0);
}

void ScTransport::OnHubConnectionFailed(const ConnectionPtr& connection, lws* handle, const std::string& reason) {
  const std::string& uri = connection->peer.name;
  std::string address = PeerAddressText(handle);
  // A connection that never opened has no peer to ask: the address is the one that was dialled.
  if (const std::optional<WssUri> dialled = ParseWssUri(uri); dialled && address.starts_with("?:")) {
    address = LogSafeText(dialled->host) + ":" + std::to_string(dialled->port);
  }
  // A refused certificate is told with its cause, what to do and the certificates.
  const std::string shown = LogSafeText(reason, 1200);
  Print(LogLevel::warning, stderr, "BACnet/SC: Connect(\"%s\") failed (peer %s): %s\n", uri.c_str(), address.c_str(),
        shown.c_str());
  RecordConnectionEvent(ScEventKind::kConnector, address, "", "", "connecting to " + uri + " failed: " + shown);
  received_.QueueStatusEvent(connection, ScWebSocketStatus::closedWithError, 0);
  connection->OnSocketGone();
}

void ScTransport::OnHubConnectionClosed(const ConnectionPtr& connection) {
  received_.QueueStatusEvent(connection, ScWebSocketStatus::closed, connection->peerCloseCode);
  Print(LogLevel::info, stdout, "BACnet/SC: hub connection \"%s\" (%s) closed (closeCode=%u) - %s\n",
        connection->peer.name.c_str(), connection->peer.address.c_str(), connection->peerCloseCode,
        connection->HowItEnded().c_str());
  connection->OnSocketGone();
}
