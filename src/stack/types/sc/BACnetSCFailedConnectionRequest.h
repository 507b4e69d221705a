#pragma once

#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/sc/BACnetSCConnectionStatus.h"

namespace QVRBACnetStack {

// One BACnet/SC connection that was refused or failed: when, with which peer, and why. A setter that refuses changes
// nothing.
class BACnetSCFailedConnectionRequest : public Constructed<BACnetSCFailedConnectionRequest> {
 public:
  static const Schema kSchema;

  BACnetSCFailedConnectionRequest() { BACnetSCFailedConnectionRequest::Reset(); }
  // A host name, octets or details that memory cannot hold leave the copy invalid.
  BACnetSCFailedConnectionRequest(const BACnetSCFailedConnectionRequest& other) : Constructed(other) {
    CopyMembers(other);
  }
  BACnetSCFailedConnectionRequest& operator=(const BACnetSCFailedConnectionRequest& other);
  // Valid: at the time value 0, from no host, with the error services, other.
  void Reset() override;
  // It has no rendering.
  std::string GetTypeName() const override { return {}; }
  bool GetElements(RenderElementList&) const override { return true; }

  // As UTC.
  bool SetTimestamp(int64_t timeValue) { return SetTimestamp(BACnetDateTime(timeValue, 0)); }
  bool SetTimestamp(const BACnetDateTime& timestamp);
  bool SetPeerAddress(const BACnetHostNPort& address);
  bool SetError(ErrorClass errorClass, ErrorCode errorCode);
  // An empty value leaves the field out.
  bool SetPeerVmac(Octets vmac);
  bool SetPeerUuid(Octets uuid);
  bool SetErrorDetails(std::string_view details);

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  const BACnetHostNPort& GetPeerAddress() const { return peerAddress_; }
  Octets GetPeerVmac() const { return peerVmac_.GetValue(); }
  Octets GetPeerUuid() const { return peerUuid_.GetValue(); }
  const BACnetError& GetError() const { return error_; }
  const std::string& GetErrorDetails() const { return errorDetails_.GetValue(); }

 private:
  void CopyMembers(const BACnetSCFailedConnectionRequest& other);

  bool DropEmptyDetails(FieldReader& reader);

  BACnetDateTime timestamp_;
  BACnetHostNPort peerAddress_;
  BACnetPrimitiveOctSTRING peerVmac_;
  BACnetPrimitiveOctSTRING peerUuid_;
  BACnetError error_;
  BACnetPrimitiveCharSTRING errorDetails_;
};

}  // namespace QVRBACnetStack
