#pragma once

#include "stack/datalink/sc/BACnetSCCommon.h"

namespace QVRBACnetStack {

// The limits and timers of a node, which hold for every role that it plays. Times are in seconds. A setter logs a
// value that it refuses, and keeps the old one.
class BACnetSCNodeSettings {
 public:
  // From a Connect-Request to its answer, and from accepting a connection to its Connect-Request.
  uint16_t GetConnectTimeout() const { return connectTimeout_; }
  bool SetConnectTimeout(uint32_t seconds);
  uint16_t GetDisconnectTimeout() const { return disconnectTimeout_; }
  bool SetDisconnectTimeout(uint32_t seconds);
  uint16_t GetHeartbeatTimeout() const { return heartbeatTimeout_; }
  bool SetHeartbeatTimeout(uint32_t seconds);
  uint16_t GetWebSocketConnectTimeout() const { return webSocketConnectTimeout_; }
  bool SetWebSocketConnectTimeout(uint32_t seconds);
  // The minimum reconnect time.
  uint16_t GetWebSocketReconnectTimeout() const { return minimumReconnectTimeout_; }
  bool SetWebSocketReconnectTimeout(uint32_t seconds);
  uint16_t GetMaximumReconnectTimeout() const { return maximumReconnectTimeout_; }
  bool SetMaximumReconnectTimeout(uint32_t seconds);
  // From the minimum after the first failure, in even steps, to the maximum from the tenth on.
  unsigned GetReconnectDelay(uint8_t failedAttempts) const;

  // A length beyond what the stack can receive is cut down to that.
  SCMaximumLengths GetMaximumLengths() const { return maximums_; }
  bool SetMaximumBVLCLength(uint32_t length);
  bool SetMaximumNPDULength(uint32_t length);

  uint8_t GetCompatibilityFlags() const { return compatibilityFlags_; }
  void SetCompatibilityFlags(uint8_t flags) { compatibilityFlags_ = flags; }
  bool Allows(SCCompatibility flag) const { return AnyBitSet(compatibilityFlags_, static_cast<uint8_t>(flag)); }

  // What a further data link takes over from the first: all but the disconnect and maximum reconnect times.
  void InheritSettings(const BACnetSCNodeSettings& other);

  // The stack's receive buffer, and what is left of it behind a header with both VMACs.
  static constexpr SCMaximumLengths kReceivableLengths{.bvlc = 6144, .npdu = 6128};

 private:
  uint16_t connectTimeout_ = 10;
  uint16_t disconnectTimeout_ = 10;
  uint16_t heartbeatTimeout_ = 300;
  uint16_t webSocketConnectTimeout_ = 10;
  uint16_t minimumReconnectTimeout_ = 10;
  uint16_t maximumReconnectTimeout_ = 600;
  SCMaximumLengths maximums_{.bvlc = kReceivableLengths.bvlc, .npdu = 1497};
  uint8_t compatibilityFlags_ = 0;
};

}  // namespace QVRBACnetStack
