#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// The device that a request says it comes from, and whether that was proven.
class BACnetAuthenticationClient : public Constructed<BACnetAuthenticationClient> {
 public:
  static const Schema kSchema;

  bool IsAuthenticated() const { return authenticated_.GetValue(); }
  uint32_t GetDevice() const { return device_.GetValue(); }

 private:
  BACnetPrimitiveBOOL authenticated_;
  BACnetPrimitiveUINT device_;
};

}  // namespace QVRBACnetStack
