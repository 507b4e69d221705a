#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stack/datalink/sc/BACnetSCCommon.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/types/time/BACnetDateTime.h"

// What the data link remembers of its connections, for its Network Port to publish.
namespace QVRBACnetStack {

// Why a connection failed or ended.
struct SCConnectionError {
  // Without memory for the details, the error keeps its class and code alone: a connection that ends has to be let go
  // of whatever memory is left.
  static SCConnectionError Of(ErrorClass errorClass, ErrorCode errorCode, std::string_view details) noexcept;
  // For a WebSocket that the host reports closed with an error, and perhaps without a code.
  static SCConnectionError OfWebsocket(ErrorCode reported,
                                       std::string_view details = "websocket disconnected with errors") noexcept;

  ErrorClass errorClass = ErrorClass::communication;
  ErrorCode errorCode = ErrorCode::other;
  std::string details;
};

BACnetDateTime UnspecifiedDateTime();

// One connection to the hub function, or one direct connection. The times are local.
struct SCConnectionRecord {
  void End(const BACnetDateTime& time, std::optional<SCConnectionError> cause);
  // By UUID where both have one, else by URI.
  bool IsSamePeer(const SCConnectionRecord& other) const;

  std::string uri = {};  // only of a direct connection
  SCConnectionState state = SCConnectionState::notConnected;
  BACnetDateTime connectTime = UnspecifiedDateTime();
  BACnetDateTime disconnectTime = UnspecifiedDateTime();
  std::optional<BACnetSCVmac> peerVmac = {};
  std::optional<BACnetSCUuid> peerUuid = {};
  std::optional<SCConnectionError> error = {};
};

// The connections that ended last, oldest first, one for each peer.
class SCConnectionHistory {
 public:
  static constexpr size_t kCapacity = 8;

  void Add(SCConnectionRecord record);
  void RemovePeer(const SCConnectionRecord& peer);
  void Clear() { records_.clear(); }
  const std::vector<SCConnectionRecord>& GetRecords() const { return records_; }

 private:
  std::vector<SCConnectionRecord> records_;
};

}  // namespace QVRBACnetStack
