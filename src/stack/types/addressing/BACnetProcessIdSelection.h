#pragma once

#include <optional>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// A Notification Forwarder's filter: one process identifier, or NULL for any.
class BACnetProcessIdSelection : public Constructed<BACnetProcessIdSelection> {
 public:
  static const Schema kSchema;

  bool SetProcessIdentifier(uint32_t processIdentifier);
  bool SetNull();

  bool IsProcessIdentifier() const { return processIdentifier_.IsValid(); }
  bool IsNull() const { return nullValue_.has_value(); }
  uint32_t GetProcessIdentifier() const { return processIdentifier_.GetValue(); }

 private:
  BACnetPrimitiveUINT processIdentifier_;
  std::optional<BACnetPrimitiveNULL> nullValue_;
};

}  // namespace QVRBACnetStack
