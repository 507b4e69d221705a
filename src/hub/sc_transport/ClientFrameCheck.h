#pragma once

#include <openssl/ssl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/net/HeadEnd.h"
#include "platform/net/SslReadHook.h"

/// Follows the WebSocket frames on a device's TLS stream, by their headers alone, for the faults of RFC 6455 that
/// the library lets through or closes without a clear reason: a frame without a mask (5.1), reserved bits or opcodes,
/// a length not in its shortest form (5.2), and a control frame that is fragmented or longer than 125 octets (5.5).
///
/// It sees every octet that the library reads, from the request head on: frames begin where the head ends, whether
/// the device waited for the hub's answer or not (RFC 6455, 4.1 has it wait). Until the WebSocket is up it only notes
/// a fault; after that, what comes from the faulty frame on never reaches the library. A fault, once noted, stays.
///
/// On a connection that the hub dialled the frames are another hub's, unmasked, behind its answer's head: the check
/// is never armed there, and serves only to hide close codes from the library.
class ClientFrameCheck {
 public:
  /// Whose frames are read: a device's are masked, a hub's are not (RFC 6455, 5.1).
  enum class Sender : uint8_t { device, hub };

  explicit ClientFrameCheck(Sender sender = Sender::device) : masked_(sender == Sender::device) {}

  /// Called once, after the read in which the first fault was found; the connection is the one given to `Arm`.
  using FaultHandler = void (*)(void* connection, const char* fault);

  /// Gives every session of this TLS context a check of its own, made at its first read of application data.
  static void CheckSessionsOf(SSL_CTX* context, Sender sender = Sender::device);
  /// Null when the session has none.
  static ClientFrameCheck* Of(SSL* tls);
  /// What the library gets of a read, as the program's `SSL_read` filters it.
  static int FilterRead(SSL* tls, void* buffer, int read, int capacity);
  /// What the sessions of the contexts marked from now on read through: `FilterRead`, unless a test puts something
  /// between the check and the library.
  static void SetSessionFilter(SslReadHook::Filter filter);

  /// The WebSocket is up: frames follow the head that was read.
  void Arm(FaultHandler onFault, void* connection);

  /// What the library may take of the octets just read; the rest belongs to a faulty frame or follows one. A close
  /// code that the library does not know is written over (see `TakeHiddenCloseCode`).
  size_t Take(std::span<uint8_t> octets);

  /// The close code of the device's close frame, when the library would not have known it: it has read 1000 in its
  /// place, and echoes what the frame's body holds once its callback has seen it. 0 when there is none, or once taken.
  uint16_t TakeHiddenCloseCode() { return std::exchange(hiddenCloseCode_, 0); }
  /// Puts the hidden code of the session's check back into the body of the close frame that the library is about to
  /// echo: the library echoes the body as its callback leaves it.
  static void RestoreCloseCode(SSL* tls, void* body, size_t length);

  /// Whether the check has seen the end of the request head: when it has not by the time the WebSocket is up, the
  /// library reads past it.
  bool SawRequestHead() const { return headEnd_.HasEnded(); }

  /// What was wrong, as a close frame's reason; null while nothing was.
  const char* Fault() const { return fault_; }

  /// The hub's close frame has left: after a fault, whatever the device sends then ends the connection (RFC 6455,
  /// 7.1.7), where the library would wait for an answer that it can no longer read.
  void OnCloseSent() { closeSent_ = true; }
  bool CloseSent() const { return closeSent_; }

 private:
  static constexpr size_t kLongestHeader = 14;

  size_t ScanFrames(std::span<uint8_t> octets);
  void TakeCloseCodeOctet(uint8_t& octet);
  static const char* FirstOctetFault(uint8_t octet);
  // One octet of a frame's header; false when the header shows a fault.
  bool TakeHeaderOctet(uint8_t octet);
  const char* LengthFault(uint64_t length, size_t lengthOctets) const;

  bool masked_;
  bool armed_ = false;
  // A head that ended sooner for the library than for the check would let its frames pass unseen.
  HeadEnd headEnd_;
  uint64_t payloadToSkip_ = 0;
  // The two octets of a close frame's code, masked, as they come at the start of its payload.
  uint8_t closeCodeOctetsSeen_ = 2;
  uint8_t closeCodeMask_[2] = {};
  uint8_t closeCodeHigh_ = 0;
  uint16_t hiddenCloseCode_ = 0;
  std::array<uint8_t, kLongestHeader> header_{};
  uint8_t headerLength_ = 0;
  const char* fault_ = nullptr;
  bool closeSent_ = false;
  FaultHandler onFault_ = nullptr;
  void* connection_ = nullptr;
};
