#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/services/discovery/BACnetDeviceIdentityRequest.h"

namespace QVRBACnetStack {

// Gives a device its identifier, its MAC address or both (clause 16.11). It is only ever received.
class BACnetYouAreRequest final
    : public UnconfirmedRequest<BACnetYouAreRequest, UnconfirmedService::youAre, BACnetDeviceIdentityRequest> {
 public:
  static const Schema kSchema;

  bool HasDeviceIdentifier() const { return deviceIdentifier_.IsValid(); }
  const BACnetPrimitiveObjectIdentifier& GetDeviceIdentifier() const { return deviceIdentifier_; }
  bool HasDeviceMACAddress() const { return deviceMacAddress_.IsValid(); }
  const BACnetPrimitiveOctSTRING& GetDeviceMACAddress() const { return deviceMacAddress_; }

 private:
  bool ReadAssignments(FieldReader& reader);
  bool ReadAssignment(FieldReader& reader);
  bool ReadDeviceIdentifier(FieldReader& reader);
  bool ReadDeviceMACAddress(FieldReader& reader);

  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  BACnetPrimitiveOctSTRING deviceMacAddress_;
};

}  // namespace QVRBACnetStack
