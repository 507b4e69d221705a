#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/discovery/BACnetDeviceRangeRequest.h"

namespace QVRBACnetStack {

// Asks which devices hold an object with a given identifier or name (clause 16.9). It is only ever received.
class BACnetWhoHasRequest final
    : public UnconfirmedRequest<BACnetWhoHasRequest, UnconfirmedService::whoHas, BACnetDeviceRangeRequest> {
 public:
  static const Schema kSchema;

  bool HasObjectIdentifier() const { return objectIdentifier_.IsValid(); }
  bool HasObjectName() const { return objectName_.IsValid(); }
  // Each is null when the request asks by the other.
  const BACnetPrimitiveObjectIdentifier* GetObjectIdentifier() const {
    return HasObjectIdentifier() ? &objectIdentifier_ : nullptr;
  }
  const BACnetPrimitiveCharSTRING* GetObjectName() const { return HasObjectName() ? &objectName_ : nullptr; }

 private:
  static const Schema kObject;

  bool CheckLimits(FieldReader& reader) const;

  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPrimitiveCharSTRING objectName_;
};

}  // namespace QVRBACnetStack
