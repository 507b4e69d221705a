/*
 * Declares the request that carries a single object identifier, which decoding fills through the
 * schema and callers read back through the getter; there is no setter.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"

namespace QVRBACnetStack {

// Asks for an object to be deleted (clause 15.4).
class BACnetDeleteObjectRequest final
    : public ConfirmedRequest<BACnetDeleteObjectRequest, ConfirmedService::deleteObject> {
 public:
  static const Schema kSchema;

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }

 private:
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
};

}  // namespace QVRBACnetStack
