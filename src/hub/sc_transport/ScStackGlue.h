#pragma once

#include <cstdint>
#include <functional>

class ScTransport;
struct ScReceivedFrame;
struct ScStatusEvent;

/// Binds the transport to one BACnet/SC Network Port of the stack: what the stack's two message callbacks do, and the
/// hand-over of WebSocket status changes.
class ScStackGlue {
 public:
  ScStackGlue(ScTransport& transport, uint32_t networkPortInstance)
      : transport_(transport), networkPortInstance_(networkPortInstance) {}

  /// Whether a line is printed for every frame.
  void SetLogMessages(bool logMessages) { logMessages_ = logMessages; }

  /// Copies the oldest received frame into the stack's buffers, and returns its length; 0 when there is none. The two
  /// strings get no terminator, and the source URI's buffer and length may be null.
  uint16_t ReceiveMessageForPort(uint8_t* message, uint16_t messageCapacity, uint8_t* connectionString,
                                 uint8_t* connectionStringLength, uint8_t* sourceUri, uint8_t* sourceUriLength,
                                 uint8_t stringCapacity, uint32_t* networkPortInstance);

  /// Returns the message's length when it was queued, else 0.
  uint16_t SendMessageForPort(const uint8_t* message, uint16_t length, const uint8_t* connectionString,
                              uint8_t connectionStringLength, uint32_t networkPortInstance);

  /// Hands each status change that is due to `setStatus`, which answers whether the stack knew the connection.
  void PushWebSocketStatusToStack(const std::function<bool(const ScStatusEvent&)>& setStatus);

 private:
  uint16_t CopyFrame(const ScReceivedFrame& frame, uint8_t* message, uint16_t messageCapacity,
                     uint8_t* connectionString, uint8_t* connectionStringLength, uint8_t* sourceUri,
                     uint8_t* sourceUriLength, uint8_t stringCapacity, uint32_t* networkPortInstance) const;

  ScTransport& transport_;
  uint32_t networkPortInstance_;
  bool logMessages_ = false;
};
