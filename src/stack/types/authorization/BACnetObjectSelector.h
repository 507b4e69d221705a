#pragma once

#include <optional>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// Selects no object, one object, or all objects of a type.
class BACnetObjectSelector : public Constructed<BACnetObjectSelector> {
 public:
  static const Schema kSchema;

  // No octets at all are refused without touching the value.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t GetMinimumMemoryCount() const override { return IsNone() ? 0 : BACnetConstructed::GetMinimumMemoryCount(); }

  bool IsNone() const { return none_.has_value(); }
  bool IsObject() const { return object_.IsValid(); }
  BACnetObjectIdentifier GetObject() const { return object_.GetValue(); }
  bool IsObjectType() const { return type_.IsValid(); }
  ObjectType GetObjectType() const { return type_.Get(); }

 private:
  std::optional<BACnetPrimitiveNULL> none_;
  BACnetPrimitiveObjectIdentifier object_;
  BACnetObjectType type_;
};

}  // namespace QVRBACnetStack
