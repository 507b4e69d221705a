#pragma once

#include <optional>
#include <string_view>

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/types/BACnetError.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

inline constexpr size_t kSCPeerVmacLength = 6;
inline constexpr size_t kSCPeerUuidLength = 16;

// What the status of a hub connection, a hub function connection and a direct connection have in common: a state,
// when it began and ended, and what went wrong. The error and its details may be set in any state, but count as
// present only in the two error states. The three refuse and validate differently, so each states its own setters
// where they differ from these.
class BACnetSCConnectionStatus : public BACnetConstructed {
 public:
  static BACnetDateTime GetUnspecifiedDateTime();
  static bool IsErrorConnectionState(SCConnectionState state);

  // An invalid time stamp is refused with a line.
  bool SetConnectTimestamp(const BACnetDateTime& timestamp);
  bool SetDisconnectTimestamp(const BACnetDateTime& timestamp);
  bool SetError(ErrorClass errorClass, ErrorCode errorCode);
  // A text of more than 255 octets is refused without a line.
  bool SetErrorDetails(std::string_view details);
  void ClearErrorAndDetails();

  SCConnectionState GetConnectionState() const { return SCConnectionState{connectionState_.GetValue()}; }
  bool IsInErrorState() const { return IsErrorConnectionState(GetConnectionState()); }
  const BACnetDateTime& GetConnectTimestamp() const { return connectTimestamp_; }
  const BACnetDateTime& GetDisconnectTimestamp() const { return disconnectTimestamp_; }
  const std::optional<BACnetError>& GetError() const { return error_; }
  std::string_view GetErrorDetails() const { return errorDetails_ ? errorDetails_->GetValue() : std::string_view(); }

 protected:
  // False, without a line, for a state that is none.
  bool StoreConnectionState(SCConnectionState state);
  // "Invalid connectionState=[%u]", as the subclass's SetConnectionState.
  bool RefuseConnectionState(SCConnectionState state) const;
  // For a decoded value, which is accepted without the error that its state does not allow.
  bool DropMisplacedError(const char* clause);

  BACnetPrimitiveENUM connectionState_;
  BACnetDateTime connectTimestamp_;
  BACnetDateTime disconnectTimestamp_;
  std::optional<BACnetError> error_;
  std::optional<BACnetPrimitiveCharSTRING> errorDetails_;
};

}  // namespace QVRBACnetStack
