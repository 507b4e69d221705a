#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// Whether a Notification Forwarder passes on what arrives at one port.
class BACnetPortPermission : public Constructed<BACnetPortPermission> {
 public:
  static const Schema kSchema;

  BACnetPortPermission() = default;
  BACnetPortPermission(uint8_t portId, bool enabled) : portId_(portId) { SetEnabled(enabled); }

  bool SetEnabled(bool enabled);

  uint8_t GetPortId() const { return static_cast<uint8_t>(portId_.GetValue()); }
  bool IsEnabled() const { return enabled_.GetValue(); }

 private:
  BACnetPrimitiveUINT portId_;
  BACnetPrimitiveBOOL enabled_;
};

}  // namespace QVRBACnetStack
