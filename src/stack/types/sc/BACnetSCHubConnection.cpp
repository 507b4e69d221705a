#include "stack/types/sc/BACnetSCHubConnection.h"

#include "stack/types/AssignWhole.h"
#include "stack/types/sc/ErrorStateField.h"

namespace QVRBACnetStack {

// BACnetSCHubConnection ::= SEQUENCE {
//     connection-state [0] BACnetSCConnectionState, connect-timestamp [1] BACnetDateTime,
//     disconnect-timestamp [2] BACnetDateTime, error [3] Error OPTIONAL, error-details [4] CharacterString OPTIONAL }
constinit const Schema BACnetSCHubConnection::kSchema{
    .name = "BACnetSCHubConnection",
    .datatype = Datatype::scHubConnection,
    .validWhenReset = true,
    .fields = {
        Context<&BACnetSCHubConnection::connectionState_>(0, "ConnectionState")
            .LoggedAs("connectionState")
            .AtMost(static_cast<uint64_t>(SCConnectionState::failedToConnect),
                    "%s: connection-state [%u] is not a BACnetSCConnectionState"),
        Context<&BACnetSCHubConnection::connectTimestamp_>(1, "ConnectTimestamp").LoggedAs("connectTimestamp"),
        Context<&BACnetSCHubConnection::disconnectTimestamp_>(2, "DisconnectTimestamp").LoggedAs("disconnectTimestamp"),
        ErrorStateField<&BACnetSCHubConnection::error_>(3, "Error", "Failed to encode error")
            .StrictlyOptional()
            .Records(RejectReason::invalidTag),
        ErrorStateField<&BACnetSCHubConnection::errorDetails_>(4, "ErrorDetails", "Failed to encode errorDetails"),
        Check<&BACnetSCHubConnection::CheckError>(),
    }};

void BACnetSCHubConnection::Reset() {
  BACnetConstructed::Reset();
  connectTimestamp_.SetUnspecified();
  disconnectTimestamp_.SetUnspecified();
  SetConnectionState(SCConnectionState::notConnected);
}

bool BACnetSCHubConnection::SetConnectionState(SCConnectionState state) {
  if (!StoreConnectionState(state)) return RefuseConnectionState(state);
  if (!IsInErrorState()) ClearErrorAndDetails();
  return MarkValid();
}

bool BACnetSCHubConnection::SetError(ErrorClass errorClass, ErrorCode errorCode) {
  return BACnetSCConnectionStatus::SetError(errorClass, errorCode) && MarkValid();
}

bool BACnetSCHubConnection::SetErrorDetails(std::string_view details) {
  if (!BACnetSCConnectionStatus::SetErrorDetails(details)) return Log().Error("Failed to set errorDetails");
  return MarkValid();
}

BACnetSCHubConnection& BACnetSCHubConnection::operator=(const BACnetSCHubConnection& other) {
  return AssignWhole(*this, other, [&] { Constructed::operator=(other); });
}

}  // namespace QVRBACnetStack
