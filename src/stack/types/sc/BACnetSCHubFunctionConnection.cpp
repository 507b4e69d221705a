#include "stack/types/sc/BACnetSCHubFunctionConnection.h"

#include "stack/encoding/Allocation.h"
#include "stack/types/sc/ErrorStateField.h"

namespace QVRBACnetStack {

// BACnetSCHubFunctionConnection ::= SEQUENCE {
//     connection-state [0] BACnetSCConnectionState, connect-timestamp [1] BACnetDateTime,
//     disconnect-timestamp [2] BACnetDateTime, peer-address [3] BACnetHostNPort, peer-vmac [4] OCTET STRING (SIZE(6)),
//     peer-uuid [5] OCTET STRING (SIZE(16)), error [6] Error OPTIONAL, error-details [7] CharacterString OPTIONAL }
constinit const Schema BACnetSCHubFunctionConnection::kSchema{
    .name = "BACnetSCHubFunctionConnection",
    .datatype = Datatype::scHubFunctionConnection,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .rendersTags = false,
    .fields = {
        Context<&BACnetSCHubFunctionConnection::connectionState_>(0, "ConnectionState", "decode connectionState")
            .AtMost(static_cast<uint64_t>(SCConnectionState::failedToConnect), "decode connectionState"),
        Context<&BACnetSCHubFunctionConnection::connectTimestamp_>(1, "ConnectTimestamp", "decode connectTimestamp"),
        Context<&BACnetSCHubFunctionConnection::disconnectTimestamp_>(2, "DisconnectTimestamp",
                                                                      "decode disconnectTimestamp"),
        Context<&BACnetSCHubFunctionConnection::peerAddress_>(3, "PeerAddress", "decode peerAddress"),
        Context<&BACnetSCHubFunctionConnection::peerVmac_>(4, "PeerVmac", "decode peerVmac"),
        Context<&BACnetSCHubFunctionConnection::peerUuid_>(5, "PeerUuid", "decode peerUuid"),
        Check<&BACnetSCHubFunctionConnection::CheckPeer>(),
        ErrorStateField<&BACnetSCHubFunctionConnection::error_>(6, "Error")
            .StrictlyOptionalBeforeAnyTag()
            .Records(RejectReason::invalidTag),
        ErrorStateField<&BACnetSCHubFunctionConnection::errorDetails_>(7, "ErrorDetails"),
        Check<&BACnetSCHubFunctionConnection::CheckError>(),
    }};

bool BACnetSCHubFunctionConnection::SetConnectTimestamp(const BACnetDateTime& timestamp) {
  connectTimestamp_ = timestamp;
  return TagMembers();
}

bool BACnetSCHubFunctionConnection::SetDisconnectTimestamp(const BACnetDateTime& timestamp) {
  disconnectTimestamp_ = timestamp;
  return TagMembers();
}

BACnetSCHubFunctionConnection& BACnetSCHubFunctionConnection::operator=(const BACnetSCHubFunctionConnection& other) {
  if (this == &other) return *this;
  const bool isCopied = TryAllocate([&] {
    Constructed::operator=(other);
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

bool BACnetSCHubFunctionConnection::SetPeerAddress(const BACnetHostNPort& address) {
  peerAddress_ = address;
  // A host name that memory could not copy leaves the connection invalid.
  if (address.IsValid() && !peerAddress_.IsValid()) return MarkInvalid();
  return TagMembers();
}

bool BACnetSCHubFunctionConnection::SetPeerVmac(Octets vmac) {
  if (vmac.size() != kSCPeerVmacLength) return Log().Error("Invalid peerVmac: must be %zu octets", kSCPeerVmacLength);
  return peerVmac_.SetValue(vmac);
}

bool BACnetSCHubFunctionConnection::SetPeerUuid(Octets uuid) {
  if (uuid.size() != kSCPeerUuidLength) return Log().Error("Invalid peerUuid: must be %zu octets", kSCPeerUuidLength);
  return peerUuid_.SetValue(uuid);
}

bool BACnetSCHubFunctionConnection::CheckPeer(FieldReader& reader) {
  if (peerVmac_.GetLength() == kSCPeerVmacLength && peerUuid_.GetLength() == kSCPeerUuidLength) return true;
  return Reject({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, RejectReason::parameterOutOfRange,
                "BACnetSCHubFunctionConnection: peer-vmac must be 6 octets and peer-uuid 16");
}

}  // namespace QVRBACnetStack
