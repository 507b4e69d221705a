#pragma once

#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/sc/BACnetSCConnectionStatus.h"

namespace QVRBACnetStack {

// The status of one device's connection to the hub function. Whoever fills it ends with SetAsValid.
class BACnetSCHubFunctionConnection : public Constructed<BACnetSCHubFunctionConnection, BACnetSCConnectionStatus> {
 public:
  static const Schema kSchema;

  BACnetSCHubFunctionConnection() = default;
  // Details, a host name or octets that memory cannot hold leave the copy reset and invalid.
  BACnetSCHubFunctionConnection(const BACnetSCHubFunctionConnection& other) : Constructed() { *this = other; }
  BACnetSCHubFunctionConnection& operator=(const BACnetSCHubFunctionConnection& other);

  // A state that is none refuses quietly.
  bool SetConnectionState(SCConnectionState state) { return StoreConnectionState(state); }
  // Copied as they are: an invalid time stamp leaves its field invalid.
  bool SetConnectTimestamp(const BACnetDateTime& timestamp);
  bool SetDisconnectTimestamp(const BACnetDateTime& timestamp);
  bool SetPeerAddress(const BACnetHostNPort& address);
  bool SetPeerVmac(Octets vmac);
  bool SetPeerUuid(Octets uuid);
  void SetAsValid() { MarkValid(); }

  Octets GetPeerVmac() const { return peerVmac_.GetValue(); }
  Octets GetPeerUuid() const { return peerUuid_.GetValue(); }

 private:
  bool CheckPeer(FieldReader& reader);
  bool CheckError(FieldReader&) { return DropMisplacedError("12.56.93"); }

  BACnetHostNPort peerAddress_;
  BACnetPrimitiveOctSTRING peerVmac_;
  BACnetPrimitiveOctSTRING peerUuid_;
};

}  // namespace QVRBACnetStack
