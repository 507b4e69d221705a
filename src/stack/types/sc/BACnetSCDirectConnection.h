#pragma once

#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/sc/BACnetSCConnectionStatus.h"

namespace QVRBACnetStack {

// The status of one direct connection. It encodes once it has a URI, which is empty for an accepted one, and a state.
class BACnetSCDirectConnection : public Constructed<BACnetSCDirectConnection, BACnetSCConnectionStatus> {
 public:
  static const Schema kSchema;

  BACnetSCDirectConnection() { BACnetSCDirectConnection::Reset(); }
  // Details, a URI, a host name or octets that memory cannot hold leave the copy reset and invalid.
  BACnetSCDirectConnection(const BACnetSCDirectConnection& other) : Constructed() { *this = other; }
  BACnetSCDirectConnection& operator=(const BACnetSCDirectConnection& other);
  // Invalid, at unspecified times.
  void Reset() override;

  bool SetConnectionUri(std::string_view uri);
  bool SetConnectionState(SCConnectionState state);
  bool SetPeerVmac(Octets vmac);
  bool SetPeerUuid(Octets uuid);

  const std::string& GetConnectionUri() const { return uri_.GetValue(); }
  // Both are empty while the peer is unknown.
  Octets GetPeerVmac() const { return peerVmac_.GetValue(); }
  Octets GetPeerUuid() const { return peerUuid_.GetValue(); }
  bool HasPeerUuid() const { return peerUuid_.IsValid(); }

 private:
  bool CheckFields(FieldReader& reader);

  BACnetPrimitiveCharSTRING uri_;
  BACnetHostNPort peerAddress_;
  BACnetPrimitiveOctSTRING peerVmac_;
  BACnetPrimitiveOctSTRING peerUuid_;
};

}  // namespace QVRBACnetStack
