#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hub/sc_transport/ScAdmission.h"
#include "hub/sc_transport/ScListenFailure.h"
#include "hub/sc_transport/ScReceiveQueue.h"
#include "hub/sc_transport/ScTlsFiles.h"
#include "hub/sc_transport/ScTransportStats.h"
#include "log/Throttle.h"
#include "platform/net/LwsContext.h"
#include "platform/net/TlsKeyUpdates.h"

class ClientFrameCheck;
class FileLock;
class PollList;
struct WssUri;
struct lws;
struct ssl_st;
struct lws_context_creation_info;

inline constexpr char kHubSubprotocol[] = "hub.bsc.bacnet.org";

/// Every TLS 1.3 WebSocket of BACnet/SC on the hub's side: the hub function's listener and the hub connector's
/// connections to other hubs. It moves whole BVLC-SC messages between the sockets and the stack, which knows each
/// connection by its connection string. Main thread only.
class ScTransport {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  /// The transport puts its descriptors in `pollList`, which must outlive it.
  explicit ScTransport(PollList& pollList, Clock clock = std::chrono::steady_clock::now);
  ScTransport(const ScTransport&) = delete;
  ScTransport& operator=(const ScTransport&) = delete;
  ~ScTransport();

  // Set-up. For every limit 0 means none.

  /// A later call replaces the files only.
  void Configure(ScTlsFiles files, std::string subprotocol);

  /// Runs before TLS reads the files, which it may put right, and keeps them as they are while `hold` lives. False,
  /// with the reason, when they must not be read now: a listener that is not running stays down, one that is keeps
  /// its certificates, and a dial fails.
  using FilesCheck = std::function<bool(FileLock& hold, std::string& reason)>;
  void SetFilesCheck(FilesCheck check) { filesCheck_ = std::move(check); }
  /// Called each time the listener has set up its TLS from the files: at its start, and at each reload.
  void OnListenerTlsSetUp(std::function<void()> callback) { onListenerTlsSetUp_ = std::move(callback); }
  /// Whether the files are being saved right now, for a moment: meanwhile a dial waits for a later pass, and the
  /// listener starts no earlier, so that no pass waits for the files.
  void SetFilesBeingSaved(std::function<bool()> saving) { filesBeingSaved_ = std::move(saving); }
  /// Looks at each device's upgrade request before the library reads it, as the web server looks at its requests:
  /// the library reads the request as it gives it, or the device gets its answer. Set before the listener starts.
  void SetHeadScreen(LwsContext::HeadScreen screen) { headScreen_ = std::move(screen); }
  void SetConnectionLimits(std::chrono::seconds connectRequestWait, uint64_t socketCap);
  void SetRateLimits(uint32_t perAddressRate, uint32_t totalRate);

  /// The longest message taken from a peer; never less than 1600.
  void SetIngressCeiling(size_t octets);

  // The main loop.

  /// Writes, accepts and reads what it can without waiting.
  void Service();

  /// Writes what the stack has sent and lets the listener and the hub connections take what has come since: frames,
  /// new connections and their handshakes, pauses and closes. It leaves out what `Service` does besides: dialling,
  /// starting the listener again, closing idle connections and looking at every connection for records read ahead.
  /// For a pass that ticks long, so that answers leave while it ticks.
  void ServiceDataPath();

  /// Whether the main loop must not sleep.
  bool HasPendingWork() const;

  /// Takes up changed certificate files, at the price of every connection. False, with nothing changed, when the files
  /// are unusable.
  bool ReloadTls();

  /// Closes every connection with 1001 and gives the peers `wait` to answer.
  void Shutdown(std::chrono::milliseconds wait);

  // The listener.

  /// True when the listener runs on `uri`. After a failure `Service` tries again every 5 s.
  bool StartListening(const std::string& uri);
  void StopListening(const std::string& uri);
  bool IsListening() const { return listener_ != nullptr; }
  const std::string& ListenUri() const { return listenUri_; }
  // Why the last Connect was refused before anything was dialled; empty once one goes ahead.
  const std::string& ConnectRefusal() const { return connectRefusalReason_; }
  const ScListenFailure& ListenFailure() const { return listenFailure_; }

  // Single connections.

  /// Starts to dial a hub, dropping an earlier connection to that URI. The outcome comes as a status event.
  bool Connect(const std::string& uri);

  /// Closes a connection with 1000, after the frames that wait for it.
  void Disconnect(std::string_view connectionString);

  // The data path.

  bool HasReceivedFrames() const { return received_.Size() != 0; }
  bool PopReceivedFrame(ScReceivedFrame& frame);
  /// How long the stack took over the frame popped last, charged to its connection's turn.
  void ChargeReceiveTurn(std::chrono::nanoseconds spent) { received_.ChargeTime(spent); }
  /// A popped frame's buffer, for a later frame to be received into.
  void RecycleFrameBuffer(std::vector<uint8_t> buffer);
  size_t WaitingFrames(std::string_view connectionString) const { return received_.WaitingFrames(connectionString); }
  bool PopStatusEvent(ScStatusEvent& event) { return received_.PopStatusEvent(event); }

  /// Queues one message. False when the connection is unknown or closing. A message that is left out, since the
  /// connection reads more slowly than it is sent, is answered true: the stack could do nothing better with it.
  bool SendFrame(std::string_view connectionString, std::span<const uint8_t> frame);
  /// Whether the connection is closing, or has closed while the stack has yet to hear it: what is sent to it then is
  /// refused as a matter of course.
  bool IsEnding(std::string_view connectionString) const;

  /// Whether a frame sent since the queued frames were last written found its transmit queue half full, so many frames
  /// were sent since that a broadcast's copies should leave before more are made, or the last call of the writes left
  /// some for the next: time to write, not to tick.
  bool HasTransmitBacklog() const { return transmitBacklog_; }

  // For operators.

  ScTransportStats GetStats() const;
  /// The same list until a device comes, goes, or sends or is answered its Connect-Request.
  ScPeerList GetPeers() const;

  /// Frames received plus frames sent: it changes exactly when traffic flows.
  uint64_t FrameCount() const { return stats_.framesReceived + stats_.framesSent; }

 private:
  struct Protocols;
  struct ScHubConnection;
  using ConnectionPtr = std::shared_ptr<ScConnection>;

  // ScTransport.cpp
  void ServiceContext(LwsContext& context);
  void ServiceUntil(std::chrono::milliseconds wait, const std::function<bool()>& done);
  std::vector<ConnectionPtr> LiveConnections() const;
  static lws_context_creation_info ContextInfo();
  bool FilesReady(FileLock& hold, std::string& reason) const;
  bool FilesBeingSaved() const { return filesBeingSaved_ && filesBeingSaved_(); }
  void DialWhenFilesSaved();

  // ScTransport_Listener.cpp
  bool FailToListen(const std::string& reason, ScListenFailure failure = {});
  bool CreateListener(const std::string& host, uint16_t port, int& socketError);
  LwsContext::HeadVerdict ScreenHead(std::string_view head, const std::string& peer);
  void RestartListener();
  void StopListener();
  void EndAcceptedConnections(const char* onTheWire, const char* why);
  void CloseListener();
  void CloseIdleConnections();
  int OnListenerEvent(lws* handle, int reason, void* user, void* in, size_t length);
  int ConfirmUpgrade(lws* handle);
  int OnEstablished(lws* handle);
  void ReportUncheckedReads(const ClientFrameCheck* frameCheck);
  static void OnFramingFault(void* handle, const char* fault);
  void RefuseFraming(ScConnection& connection, const char* fault);
  int CloseOnEndlessMessage(ScConnection& connection) const;
  void OnClosed(lws* handle);

  // ScTransport_Dialler.cpp
  bool CreateHubContext(ScHubConnection& hub);
  bool RefuseConnect(const std::string& uri, const std::string& reason);
  static ConnectionPtr AwaitedHub(const std::string& uri);
  bool Dial(ScHubConnection& hub, const WssUri& target, const std::string& address);
  void DialWhenLookedUp();
  void DialNextAddress(ScHubConnection& hub);
  void DestroyHubContext(const std::string& uri);
  int OnHubConnectionEvent(ScHubConnection& hub, lws* handle, int reason, void* user, void* in, size_t length);
  void OnHubConnected(const ConnectionPtr& connection, lws* handle);
  void OnHubConnectionFailed(const ConnectionPtr& connection, lws* handle, const std::string& reason);
  void OnHubConnectionClosed(const ConnectionPtr& connection);

  // ScTransport_DataPath.cpp
  const ConnectionPtr* FindConnection(std::string_view connectionString) const;
  const ConnectionPtr* FindAcceptedConnection(std::string_view name) const;
  int OnFrameReceived(const ConnectionPtr& connection, std::span<const uint8_t> fragment);
  bool QueueReceivedFrame(const ConnectionPtr& connection);
  void ReportOversizedFrame(const ScConnection& connection) const;
  void ApplyPendingPauses();
  void NoteReadAhead(const ConnectionPtr& connection);
  static void LogTlsPeerEnded(const std::string& peer, TlsKeyUpdates::Excess excess);
  static void OnRecordRead(int writing, int version, int contentType, const void* octets, size_t length, ssl_st* tls,
                           void* handle);
  void ReadRecordsReadAhead();
  void ResumeReadFlowControl();
  bool EnqueueTransmit(const ConnectionPtr& connection, std::span<const uint8_t> frame);
  void LeaveOut(const ConnectionPtr& connection, std::span<const uint8_t> frame, bool broadcast);
  void LookAtSlowReaders();
  void CloseIfStalled(ScConnection& connection, std::chrono::steady_clock::time_point now);
  void ReportLeftOut(std::chrono::steady_clock::time_point now);
  std::string SenderText(const std::optional<std::array<uint8_t, 6>>& vmac) const;
  void WriteQueuedFrames();
  void WriteWaitingFrames(ScConnection& connection);
  void OnWriteable(const ConnectionPtr& connection);

  PollList& pollList_;
  Clock clock_;

  ScTlsFiles files_;
  FilesCheck filesCheck_;
  std::function<void()> onListenerTlsSetUp_;
  std::function<bool()> filesBeingSaved_;
  std::vector<std::string> dialsAwaitingFiles_;  // hubs to dial once the files are saved
  LwsContext::HeadScreen headScreen_;
  std::string subprotocol_;
  std::unique_ptr<Protocols> protocols_;  // Null until `Configure`.
  QVRLog::Throttle diagnosisThrottle_{std::chrono::seconds(30)};
  std::string lastConnectRefusal_;  // the URI and reason of the last hub connection refused before it was dialled
  std::string connectRefusalReason_;

  std::unique_ptr<LwsContext> listener_;
  std::string listenUri_;
  std::string wantedListenUri_;
  bool startFailureReported_ = false;
  bool revocationListRefused_ = false;  // by the TLS set-up of the last start of the listener
  bool uncheckedReadsReported_ = false;
  ScListenFailure listenFailure_;
  QVRLog::Throttle startThrottle_;

  ScAdmission admission_;
  std::chrono::seconds connectRequestWait_{10};
  QVRLog::Throttle idleCheckThrottle_{std::chrono::seconds(1)};

  uint64_t nextClientNumber_ = 1;
  std::unordered_map<lws*, ConnectionPtr> connections_;
  std::unordered_map<uint64_t, ConnectionPtr> byClientNumber_;
  // The list for operators, made again only after a change to it.
  mutable bool peersChanged_ = true;
  mutable ScPeerList peers_;
  mutable uint64_t acceptedPeers_ = 0;  // in it
  std::map<std::string, std::unique_ptr<ScHubConnection>, std::less<>> hubConnections_;

  size_t ingressCeiling_;
  ScReceiveQueue received_;
  std::vector<std::vector<uint8_t>> spareBuffers_;
  size_t spareOctets_ = 0;  // Their capacity.
  std::vector<ConnectionPtr> pendingPauses_;
  std::vector<ConnectionPtr> paused_;
  std::vector<ConnectionPtr> toReadAgain_;
  QVRLog::Throttle readAheadSweepThrottle_{std::chrono::seconds(1)};
  std::vector<ConnectionPtr> toWrite_;
  std::vector<ConnectionPtr> leftOutFor_;  // Connections with left-out frames that no line has named yet.
  bool leftOutSinceLook_ = false;
  QVRLog::Throttle slowReaderLook_{std::chrono::seconds(1)};
  std::array<QVRLog::Throttle, 2> leftOutReport_{QVRLog::Throttle(std::chrono::minutes(1)),
                                                 QVRLog::Throttle(std::chrono::minutes(1))};  // broadcasts, unicasts
  std::vector<ConnectionPtr> toClose_;
  std::vector<std::pair<ConnectionPtr, const char*>> framingFaults_;
  bool transmitBacklog_ = false;
  size_t sentSinceWrite_ = 0;  // Frames queued for sending since the queues were last written.
  uint64_t framesQueued_ = 0;  // In all: what a received frame cost in copies is the rise between two pops.
  uint64_t framesQueuedAtPop_ = 0;

  ScTransportStats stats_;
};
