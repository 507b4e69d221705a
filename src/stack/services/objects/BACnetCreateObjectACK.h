#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/BACnetConfirmedServiceACK.h"

namespace QVRBACnetStack {

// Names the object that was created (clause 15.3).
class BACnetCreateObjectACK final : public ServiceAck<BACnetCreateObjectACK, ConfirmedService::createObject> {
 public:
  static const Schema kSchema;

  BACnetCreateObjectACK() = default;
  // Bits that do not fit an object identifier are dropped.
  // Stays invalid for an identifier that does not fit.
  BACnetCreateObjectACK(ObjectType type, uint32_t instance) {
    if (BACnetObjectIdentifier::Fits(type, instance)) SetObjectIdentifier({type, instance});
  }

  bool SetObjectIdentifier(BACnetObjectIdentifier object) { return objectIdentifier_.SetValue(object) && MarkValid(); }
  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }

 private:
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
};

}  // namespace QVRBACnetStack
