#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ScTransport;
struct ScConnection;
struct ScReceivedFrame;
struct ScStatusEvent;

/// Binds the transport to one BACnet/SC Network Port of the stack: what the stack's two message callbacks do, and the
/// hand-over of WebSocket status changes.
class ScStackGlue {
 public:
  ScStackGlue(ScTransport& transport, uint32_t networkPortInstance)
      : transport_(transport), networkPortInstance_(networkPortInstance) {}
  ScStackGlue(const ScStackGlue&) = delete;
  ScStackGlue& operator=(const ScStackGlue&) = delete;
  /// Unregisters itself when it is the registered glue.
  ~ScStackGlue();

  /// The glue that the stack's two message callbacks use; null while none is.
  static ScStackGlue* GetRegistered() { return registered_; }

  /// Whether a line is printed for every frame.
  void SetLogMessages(bool logMessages) { logMessages_ = logMessages; }

  /// Copies the oldest received frame into the stack's buffers, and returns its length; 0 when there is none. The two
  /// strings get no terminator, and the source URI's buffer and length may be null.
  uint16_t ReceiveMessageForPort(uint8_t* message, uint16_t messageCapacity, uint8_t* connectionString,
                                 uint8_t* connectionStringLength, uint8_t* sourceUri, uint8_t* sourceUriLength,
                                 uint8_t stringCapacity, uint32_t* networkPortInstance);

  /// Who sent the frame that the stack is handling, for the lines that it makes the hub write: the device's VMAC, its
  /// certificate's common name and its address; for a frame that another hub relayed, the VMAC of the node that sent it
  /// and that hub. Empty before the first frame.
  std::string SenderOfHandledFrame() const;
  /// The same in brief, as a count of lines names each sender: VMAC, address and common name, in that order, cut to
  /// fit a count's room for a sender.
  std::string BriefSenderOfHandledFrame() const;

  /// Returns the message's length when it was queued, else 0.
  uint16_t SendMessageForPort(const uint8_t* message, uint16_t length, const uint8_t* connectionString,
                              uint8_t connectionStringLength, uint32_t networkPortInstance);

  /// Hands each status change that is due to `setStatus`, which answers whether the stack knew the connection.
  void PushWebSocketStatusToStack(const std::function<bool(const ScStatusEvent&)>& setStatus);

 private:
  uint16_t CopyFrame(const ScReceivedFrame& frame, uint8_t* message, uint16_t messageCapacity,
                     uint8_t* connectionString, uint8_t* connectionStringLength, uint8_t* sourceUri,
                     uint8_t* sourceUriLength, uint8_t stringCapacity, uint32_t* networkPortInstance) const;
  void ReportFailedSend(std::string_view name) const;

  friend void RegisterScStackGlue(ScStackGlue& glue);

  static inline ScStackGlue* registered_ = nullptr;

  ScTransport& transport_;
  uint32_t networkPortInstance_;
  // Whose frame the stack was last handed; the stack handles each at once, before it asks for the next.
  std::shared_ptr<const ScConnection> handledFrom_;
  std::optional<std::array<uint8_t, 6>> handledOrigin_;
  bool logMessages_ = false;
};

/// Makes `glue` the registered one, and registers the stack's receive-message and send-message callbacks, which hand
/// each call to it. While no glue is registered, as after the registered one is destroyed, both answer 0.
void RegisterScStackGlue(ScStackGlue& glue);
