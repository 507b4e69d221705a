#pragma once

#include <optional>
#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// The object that CreateObject asks for: any of a type, or one in particular.
class BACnetObjectSpecifier : public Constructed<BACnetObjectSpecifier> {
 public:
  static const Schema kSchema;

  // A refusal changes nothing.
  bool SetObjectIdentifier(ObjectType type, uint32_t instance);

  // Nothing on the other arm, and for a number that no object identifier could hold.
  std::optional<ObjectType> GetObjectType() const;
  // Nothing on the other arm.
  std::optional<ObjectType> GetObjectIdentifierType() const;
  std::optional<uint32_t> GetObjectIdentifierInstance() const;

  bool GetElements(RenderElementList& elements) const override;

 private:
  BACnetObjectType objectType_;
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
};

}  // namespace QVRBACnetStack
