/*
 * Drives the listener's context and the context of each hub connection from the main loop, and
 * handles set-up, certificate reload, single closes and shutdown. A pass writes what the stack has
 * queued and then services the contexts. Library callbacks find their owner through the context's
 * user pointer; the faults, pauses and closes noted meanwhile gather in shared lists, which
 * ServiceContext works off once the library has returned. Operators read a list of peers that is
 * built again only after a change.
 */
#include <algorithm>
#include <cstdio>
#include <thread>

#include "common/Log.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/sc_transport/ScTls.h"
#include "hub/sc_transport/ScTransport_Internal.h"
#include "platform/FileLock.h"

namespace {

constexpr size_t kReceiveBufferSize = 4096;
constexpr size_t kLargestWrite = 128 * 1024;
constexpr size_t kLowestIngressCeiling = 1600;
constexpr std::chrono::milliseconds kPauseBetweenPasses{5};

lws_protocols Protocol(const char* name, lws_callback_function* callback) {
  lws_protocols protocol{};
  protocol.name = name;
  protocol.callback = callback;
  protocol.rx_buffer_size = kReceiveBufferSize;
  protocol.tx_packet_size = kLargestWrite;
  return protocol;
}

// The cast is unchecked, so Owner must be the type stored with that context: the transport for the
// listener's, a ScHubConnection for a hub's. Null when an event comes without a handle or the
// context has no user; the callbacks then answer kKeepConnection.
template <class Owner>
Owner* ContextOwner(lws* handle) {
  lws_context* context = handle ? lws_get_context(handle) : nullptr;
  return context ? static_cast<Owner*>(lws_context_user(context)) : nullptr;
}

// The stack closes a device's connection without a word. Before the device was admitted, the close frame says why, for
// the device and for the connection log, unless the device asked to go.
std::string WhyTheStackCloses(const ScConnection& connection) {
  if (connection.dialled || connection.peer.accepted || connection.disconnectAcknowledged) return "";
  return connection.connectRefusal.empty() ? "no Connect-Request accepted" : connection.connectRefusal;
}

}  // namespace

// The direct-connect subprotocol is listed so that a client that asks for it can be told why it is refused.
ScTransport::Protocols::Protocols(const char* subprotocol)
    : listener{Protocol(subprotocol, ListenerCallback), Protocol(kDirectConnectSubprotocol, ListenerCallback)},
      connector{Protocol(subprotocol, ConnectorCallback)} {}

int ScTransport::Protocols::ListenerCallback(lws* handle, lws_callback_reasons reason, void* user, void* in,
                                             size_t length) {
  if (reason == LWS_CALLBACK_OPENSSL_PERFORM_CLIENT_CERT_VERIFICATION) {
    // `length` is OpenSSL's verdict, and answering 0 overrules it: that would let any certificate in.
    if (length != 0) return 0;
    LogClientCertificateFailure(static_cast<X509_STORE_CTX*>(user));
    return 1;
  }
  auto* transport = ContextOwner<ScTransport>(handle);
  return transport ? transport->OnListenerEvent(handle, reason, user, in, length) : kKeepConnection;
}

int ScTransport::Protocols::ConnectorCallback(lws* handle, lws_callback_reasons reason, void* user, void* in,
                                              size_t length) {
  auto* hub = ContextOwner<ScHubConnection>(handle);
  return hub ? hub->transport.OnHubConnectionEvent(*hub, handle, reason, user, in, length) : kKeepConnection;
}

ScTransport::ScTransport(PollList& pollList, Clock clock)
    : pollList_(pollList),
      clock_(std::move(clock)),
      startThrottle_(kListenRetryPeriod),
      ingressCeiling_(kLowestIngressCeiling) {}

// The contexts go first: their last callbacks still use the other members.
ScTransport::~ScTransport() {
  CloseListener();
  while (!hubConnections_.empty()) DestroyHubContext(hubConnections_.begin()->first);
}

void ScTransport::Configure(ScTlsFiles files, std::string subprotocol) {
  files_ = std::move(files);
  if (protocols_) return;  // Running contexts point into the tables, and the tables to the name.
  subprotocol_ = std::move(subprotocol);
  protocols_ = std::make_unique<Protocols>(subprotocol_.c_str());
}

void ScTransport::SetConnectionLimits(std::chrono::seconds connectRequestWait, uint64_t socketCap) {
  connectRequestWait_ = connectRequestWait;
  admission_.SetSocketCap(socketCap);
}

void ScTransport::SetRateLimits(uint32_t perAddressRate, uint32_t totalRate) {
  admission_.SetRateLimits(perAddressRate, totalRate);
}

void ScTransport::SetIngressCeiling(size_t octets) { ingressCeiling_ = std::max(octets, kLowestIngressCeiling); }

// What the contexts of both roles have in common.
lws_context_creation_info ScTransport::ContextInfo() {
  // Given no password at all, OpenSSL would ask for one on the terminal.
  const char* password = HubKeyPassword() ? HubKeyPassword() : "";
  lws_context_creation_info info{};
  info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  info.ssl_private_key_password = password;
  info.client_ssl_private_key_password = password;
  info.alpn = kAlpn;
  return info;
}

// Queued frames are written before the contexts are serviced, so answers from the last pass do not
// wait behind new input. The listener is started ahead of its own block, so one that comes up here
// is serviced in the same pass.
void ScTransport::Service() {
  DialWhenFilesSaved();
  DialWhenLookedUp();
  WriteQueuedFrames();
  LookAtSlowReaders();
  if (!listener_ && !wantedListenUri_.empty() && !FilesBeingSaved()) StartListening(wantedListenUri_);
  if (listener_) {
    CloseIdleConnections();
    // Each record taken notes its connection; now and then every connection is looked at all the same.
    if (readAheadSweepThrottle_.Allow(clock_())) {
      for (const auto& [handle, connection] : connections_) NoteReadAhead(connection);
    }
    ServiceContext(*listener_);
  }
  // The loop walks the map itself, so nothing that runs inside a context's service may erase the
  // entry being serviced.
  for (const auto& [uri, hub] : hubConnections_) ServiceContext(*hub->context);
}

void ScTransport::ServiceDataPath() {
  WriteQueuedFrames();
  if (listener_) ServiceContext(*listener_);
  for (const auto& [uri, hub] : hubConnections_) ServiceContext(*hub->context);
}

// The order matters. Records read ahead are taken first, while reading is still allowed; pauses
// follow, and closes come last, so that they include those requested by the steps before. Each
// exchange empties the member list before the loop, so an entry added meanwhile waits for the next
// call, and the shared pointers in the old list keep the connections alive until it is done.
void ScTransport::ServiceContext(LwsContext& context) {
  context.Service();
  if (&context == listener_.get()) ReadRecordsReadAhead();
  for (const auto& [connection, fault] : std::exchange(framingFaults_, {})) RefuseFraming(*connection, fault);
  ApplyPendingPauses();
  for (const ConnectionPtr& connection : std::exchange(toClose_, {})) connection->CarryOutCloseRequest();
}

// Tests `done` before each pass, so a wait of zero services nothing. It measures with the real
// steady clock and not with `clock_`, since a clock passed to the constructor need not advance
// while this loop sleeps.
void ScTransport::ServiceUntil(std::chrono::milliseconds wait, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    Service();
    std::this_thread::sleep_for(kPauseBetweenPasses);
  }
}

bool ScTransport::HasPendingWork() const {
  // Records that TLS has already taken from the socket would not wake a poll, so connections left
  // in toReadAgain_ after the last round must keep the loop awake, just as unwritten queues do.
  if (HasReceivedFrames() || !toWrite_.empty() || !toReadAgain_.empty()) return true;
  if (listener_ && listener_->HasPendingWork()) return true;
  return std::ranges::any_of(hubConnections_,
                             [](const auto& entry) { return entry.second->context->HasPendingWork(); });
}

bool ScTransport::FilesReady(FileLock& hold, std::string& reason) const {
  return !filesCheck_ || filesCheck_(hold, reason);
}

void ScTransport::DialWhenFilesSaved() {
  if (dialsAwaitingFiles_.empty() || FilesBeingSaved()) return;
  // The list is emptied first, so a URI put back during the loop waits for a later pass. Whoever
  // asked for the dial has long had its answer, so a refusal now is reported as a failed
  // connection.
  for (const std::string& uri : std::exchange(dialsAwaitingFiles_, {})) {
    if (!Connect(uri)) OnHubConnectionFailed(AwaitedHub(uri), nullptr, "refused before it was dialled");
  }
}

// Nothing is closed until the new files have passed the check. The inner block ends the hold
// before the listener restarts. True means that the files were usable, not that the listener is up
// again.
bool ScTransport::ReloadTls() {
  {
    // The listener's restart checks the files again, under a hold of its own.
    FileLock hold;
    if (std::string reason; !FilesReady(hold, reason) || !PrecheckCertificates(files_, reason)) {
      Log(LogLevel::warning,
          "BACnet/SC: not reloading certificates - %s. The hub keeps running with the certificates it already loaded.",
          reason.c_str());
      return false;
    }
  }
  // Goes by the wanted URI and not by listener_, so a listener that is down after a failed start
  // is tried with the new files too.
  if (!wantedListenUri_.empty()) RestartListener();
  for (const auto& [uri, hub] : hubConnections_) {
    // With neither a handle nor a dial ahead there is nothing to end.
    if (!hub->connection->handle && !hub->AwaitsDial()) continue;
    Print(LogLevel::info, stdout,
          "BACnet/SC: reloading certificates - closing hub connection %s (the stack re-dials it)\n", uri.c_str());
    Disconnect(uri);
  }
  return true;
}

// A hub can be in one of three stages: waiting for the files, holding a live handle, or known but
// not yet dialled. FindConnection returns a hub only with a handle, so the last branch sees those
// without one. A string that matches none of them is ignored.
void ScTransport::Disconnect(std::string_view connectionString) {
  if (const auto awaiting = std::ranges::find(dialsAwaitingFiles_, connectionString);
      awaiting != dialsAwaitingFiles_.end()) {
    // Copied, because the erase destroys the string, and the caller's view may point into it.
    const std::string uri = *awaiting;
    dialsAwaitingFiles_.erase(awaiting);
    OnHubConnectionFailed(AwaitedHub(uri), nullptr, "closed before the hub was dialled");
  } else if (const ConnectionPtr* connection = FindConnection(connectionString)) {
    (*connection)->RequestClose(CloseCode::normal, WhyTheStackCloses(**connection));
  } else if (const auto hub = hubConnections_.find(connectionString);
             hub != hubConnections_.end() && hub->second->AwaitsDial()) {
    // Not dialled yet: it ends as a dial that failed.
    hub->second->lookup.reset();
    hub->second->redial = false;
    OnHubConnectionFailed(hub->second->connection, nullptr, "closed before an address of the hub was dialled");
  }
}

void ScTransport::Shutdown(std::chrono::milliseconds wait) {
  // Must come first: the passes below run Service, which would otherwise start a listener that is
  // down again.
  wantedListenUri_.clear();
  // A copy, since connections leave the maps while they close.
  const std::vector<ConnectionPtr> live = LiveConnections();
  if (!live.empty())
    Print(LogLevel::info, stdout, "BACnet/SC: closing %zu connection(s) - the hub is stopping\n", live.size());
  for (const ConnectionPtr& connection : live) {
    connection->RequestClose(CloseCode::goingAway, "hub shutting down");
    // The peer's close frame must be read.
    if (std::exchange(connection->paused, false)) connection->AllowReading(true);
  }
  // Returns early once the last peer has gone; connections still open after `wait` end with their
  // contexts below.
  ServiceUntil(wait, [this] { return LiveConnections().empty(); });

  CloseListener();
  while (!hubConnections_.empty()) DestroyHubContext(hubConnections_.begin()->first);
  // Cleared after the contexts are gone, because their last callbacks can still add entries.
  dialsAwaitingFiles_.clear();
  received_.Clear();
  framingFaults_.clear();
  paused_.clear();
  toReadAgain_.clear();
  toWrite_.clear();
  leftOutFor_.clear();
  transmitBacklog_ = false;
}

std::vector<ScTransport::ConnectionPtr> ScTransport::LiveConnections() const {
  std::vector<ConnectionPtr> live;
  for (const auto& [handle, connection] : connections_) live.push_back(connection);
  for (const auto& [uri, hub] : hubConnections_) {
    // An entry without a handle has no socket, so there is nothing to close or wait for.
    if (hub->connection->handle) live.push_back(hub->connection);
  }
  return live;
}

ScTransportStats ScTransport::GetStats() const {
  ScTransportStats stats = stats_;
  stats.openConnections = connections_.size();
  // Called for its side effect: it brings acceptedPeers_ up to date, so it must precede the next
  // line.
  GetPeers();
  stats.acceptedPeers = acceptedPeers_;
  return stats;
}

// The flag is taken down as it is read, so calls without a change in between share one list. Code
// that alters a listed peer must set peersChanged_, or operators keep seeing the old entry.
ScPeerList ScTransport::GetPeers() const {
  if (!std::exchange(peersChanged_, false)) return peers_;
  // The map has no order, but client numbers do. Sorting pointers avoids moving entries full of
  // strings, and they stay valid because connections_ is not touched here.
  std::vector<const ScConnection*> byNumber;
  byNumber.reserve(connections_.size());
  for (const auto& [handle, connection] : connections_) byNumber.push_back(connection.get());
  std::ranges::sort(byNumber, {}, &ScConnection::clientNumber);

  // Always a new vector: a caller may still hold the previous list, which must not change under
  // it.
  auto peers = std::make_shared<std::vector<ScPeerInfo>>();
  peers->reserve(byNumber.size());
  for (const ScConnection* connection : byNumber) peers->push_back(connection->peer);
  acceptedPeers_ = std::ranges::count_if(*peers, &ScPeerInfo::accepted);
  peers_ = std::move(peers);
  return peers_;
}
