#include "stack/types/sc/BACnetSCDirectConnection.h"

#include "stack/encoding/Allocation.h"
#include "stack/types/sc/ErrorStateField.h"

namespace QVRBACnetStack {

// BACnetSCDirectConnection ::= SEQUENCE {
//     uri [0] CharacterString, connection-state [1] BACnetSCConnectionState, connect-timestamp [2] BACnetDateTime,
//     disconnect-timestamp [3] BACnetDateTime, peer-address [4] BACnetHostNPort OPTIONAL,
//     peer-vmac [5] OCTET STRING (SIZE(6)) OPTIONAL, peer-uuid [6] OCTET STRING (SIZE(16)) OPTIONAL,
//     error [7] Error OPTIONAL, error-details [8] CharacterString OPTIONAL }
constinit const Schema BACnetSCDirectConnection::kSchema{
    .name = "BACnetSCDirectConnection",
    .datatype = Datatype::scDirectConnection,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetSCDirectConnection::uri_>(0, "Uri", "Failed to decode connectionUri"),
        Context<&BACnetSCDirectConnection::connectionState_>(1, "ConnectionState", "Failed to decode connectionState"),
        Context<&BACnetSCDirectConnection::connectTimestamp_>(2, "ConnectTimestamp",
                                                              "Failed to decode connectTimestamp"),
        Context<&BACnetSCDirectConnection::disconnectTimestamp_>(3, "DisconnectTimestamp",
                                                                 "Failed to decode disconnectTimestamp"),
        Context<&BACnetSCDirectConnection::peerAddress_>(4, "PeerAddress")
            .StrictlyOptional()
            .Records(RejectReason::invalidTag),
        Context<&BACnetSCDirectConnection::peerVmac_>(5, "PeerVmac").Optional(),
        Context<&BACnetSCDirectConnection::peerUuid_>(6, "PeerUuid").Optional(),
        ErrorStateField<&BACnetSCDirectConnection::error_>(7, "Error")
            .StrictlyOptional()
            .Records(RejectReason::invalidTag),
        ErrorStateField<&BACnetSCDirectConnection::errorDetails_>(8, "ErrorDetails"),
        Check<&BACnetSCDirectConnection::CheckFields>(),
    }};

BACnetSCDirectConnection& BACnetSCDirectConnection::operator=(const BACnetSCDirectConnection& other) {
  if (this == &other) return *this;
  const bool isCopied = TryAllocate([&] {
    Constructed::operator=(other);
    uri_ = other.uri_;
    peerAddress_ = other.peerAddress_;
    peerVmac_ = other.peerVmac_;
    peerUuid_ = other.peerUuid_;
  });
  // A host whose name could not be copied is left invalid by its own copy.
  if (isCopied && (peerAddress_.IsValid() || !other.peerAddress_.IsValid())) return *this;
  Reset();
  Log().Error("Out of memory");
  return *this;
}

void BACnetSCDirectConnection::Reset() {
  BACnetConstructed::Reset();
  connectTimestamp_.SetUnspecified();
  disconnectTimestamp_.SetUnspecified();
}

bool BACnetSCDirectConnection::SetConnectionUri(std::string_view uri) {
  if (uri.size() > BACnetPrimitiveCharSTRING::kMaxLength) return Log().Error("Failed to set connectionUri");
  return uri_.SetValue(uri) && MarkValid();
}

bool BACnetSCDirectConnection::SetConnectionState(SCConnectionState state) {
  return StoreConnectionState(state) ? MarkValid() : RefuseConnectionState(state);
}

bool BACnetSCDirectConnection::SetPeerVmac(Octets vmac) {
  if (vmac.size() != kSCPeerVmacLength) return Log().Error("Invalid peerVmac");
  return peerVmac_.SetValue(vmac) || Log().Error("Failed to set peerVmac");
}

bool BACnetSCDirectConnection::SetPeerUuid(Octets uuid) {
  if (uuid.size() != kSCPeerUuidLength) return Log().Error("Invalid peerUuid");
  return peerUuid_.SetValue(uuid) || Log().Error("Failed to set peerUuid");
}

bool BACnetSCDirectConnection::CheckFields(FieldReader& reader) {
  const FailureContext here(reader.GetError(), Log().InClass(typeid(*this), "Decode"));
  if ((peerVmac_.IsValid() && peerVmac_.GetLength() != kSCPeerVmacLength) ||
      (peerUuid_.IsValid() && peerUuid_.GetLength() != kSCPeerUuidLength)) {
    return Reject(here, RejectReason::parameterOutOfRange,
                  "BACnetSCDirectConnection: peer-vmac must be 6 octets and peer-uuid 16");
  }
  if (GetConnectionState() > SCConnectionState::failedToConnect) {
    return Reject(here, RejectReason::parameterOutOfRange,
                  "BACnetSCDirectConnection: connection-state [%u] is not a BACnetSCConnectionState",
                  connectionState_.GetValue());
  }
  return DropMisplacedError("12.56.98");
}

}  // namespace QVRBACnetStack
