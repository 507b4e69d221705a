#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hub/sc_transport/ScTransmitQueue.h"
#include "hub/sc_transport/ScTransportStats.h"
#include "log/LogSender.h"

struct lws;

/// What a libwebsockets callback answers.
inline constexpr int kKeepConnection = 0;
inline constexpr int kCloseConnection = -1;

/// RFC 6455, 7.4.1.
enum class CloseCode : uint16_t {
  normal = 1000,
  goingAway = 1001,
  protocolError = 1002,
  unsupportedData = 1003,
  invalidPayload = 1007,
  policyViolation = 1008,
  messageTooBig = 1009,
};

/// How a peer's close frame breaks RFC 6455 (5.5.1, 7.4, 8.1): the code and reason of the close that fails it.
struct CloseFrameFault {
  CloseCode code;
  std::string reason;
};

/// Empty when the close frame's body is sound.
std::optional<CloseFrameFault> FindCloseFrameFault(std::span<const uint8_t> body);

/// From inside a callback: makes the answer that closes the WebSocket with this close frame.
int CloseWith(lws* handle, CloseCode code, std::string_view reason);

/// "address:port" of the other end, with "?" for what is unknown.
std::string PeerAddressText(lws* handle);

/// A received message on its way to the stack, numbered on the receive queue's time line.
struct ScWaitingFrame {
  uint64_t sequence;
  std::vector<uint8_t> payload;
};

/// Frames that the hub left out for a connection that reads more slowly than it is sent, of one kind.
struct ScLeftOut {
  uint64_t sinceReport = 0;                        ///< Since the last line that named them.
  std::optional<std::array<uint8_t, 6>> lastFrom;  ///< The VMAC of the last one's sender; none for the hub's own.
};

/// One WebSocket, accepted by the listener or dialled to another hub. Frames that wait for the stack keep the record
/// alive after the socket has gone.
struct ScConnection {
  enum class Phase {
    dialling,
    open,
    closing,  ///< A close frame is under way, in either direction: no more messages are written or taken.
    closed,
  };

  struct CloseRequest {
    CloseCode code;
    std::string reason;
  };

  /// The WebSocket is up: notes who is at its other end.
  void Open(lws* established);

  /// Has the connection closed once its frames are written, and dropped if the peer does not take them. The first
  /// request wins.
  void RequestClose(CloseCode code, std::string reason);

  /// Outside the library's callbacks: starts the closing handshake that was requested.
  void CarryOutCloseRequest();

  /// From inside a callback: makes the answer that closes it now.
  int CloseNow(CloseCode code, std::string_view reason);

  /// Ends the connection soon, without a close frame.
  void Drop(const char* why);

  /// At the library's close: notes the close frame that the library sent on its own, for a fault that it found.
  void OnLibraryClosed();

  /// From inside the callback that hands over the peer's close frame: answers whether it fails the connection.
  int OnPeerInitiatedClose(std::span<const uint8_t> payload);
  void OnSocketGone();

  void AllowReading(bool allow);
  bool HasUnwrittenFrames() const;

  /// How messages name the connection.
  std::string Label() const;

  /// How the count of a limited log line names the device: its VMAC once it has sent one, else its address.
  std::string_view SenderName() const { return peer.vmac.empty() ? peer.address : peer.vmac; }
  QVRLog::LogSender LogSender() const { return QVRLog::LogSender(SenderName()); }

  /// Who ended it and how, in the words of every line that records the end of a connection.
  std::string HowItEnded() const;

  lws* handle = nullptr;  ///< Null once closed.
  Phase phase = Phase::dialling;
  bool dialled = false;
  uint64_t clientNumber = 0;
  ScPeerInfo peer;
  std::string sourceUri;
  std::chrono::steady_clock::time_point connectedSince;

  std::vector<uint8_t> receiveBuffer;
  bool discarding = false;   ///< The message being received is too long.
  size_t messageOctets = 0;  ///< Of the message being received so far, kept or discarded.
  bool frameSeen = false;
  bool paused = false;
  bool toReadAgain = false;            ///< Its TLS may hold records that it read ahead.
  size_t waitingFrames = 0;            ///< In the receive queue.
  std::deque<ScWaitingFrame> waiting;  ///< Its frames in the receive queue, oldest first; kept by the queue.

  ScTransmitQueue transmitQueue;
  bool writeableAsked = false;       ///< A writeable callback is due for what the library holds of the last write.
  std::array<ScLeftOut, 2> leftOut;  ///< Broadcasts, then unicasts.
  bool leftOutReported = false;      ///< It is on the list of those whose left-out frames are yet to be reported.
  uint64_t octetsTaken = 0;          ///< What its peer had acknowledged of the hub's octets when last looked at.
  std::chrono::steady_clock::time_point lastTook;  ///< When its peer was last seen to take some, or had none waiting.
  std::optional<CloseRequest> closeRequest;
  bool closeSent = false;               ///< The hub's close frame has left, or is on its way.
  bool peerClosed = false;              ///< The peer began the close.
  uint16_t peerCloseCode = 0;           ///< 0 unless the peer began the close with a code.
  const char* endedBecause = nullptr;   ///< Why the hub ended it, where the close frame says less or none was sent.
  const char* framingFault = nullptr;   ///< How the peer broke the WebSocket framing, when it did.
  bool disconnectAcknowledged = false;  ///< The peer asked to disconnect, and was sent a Disconnect-ACK.
  std::string connectRefusal;           ///< Why the hub refused its last Connect-Request, for the close that follows.
};
