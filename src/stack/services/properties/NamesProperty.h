#pragma once

#include <optional>

#include "stack/encoding/BACnetStackLog.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// Adds to a message the three fields that most property services begin with: an object, one of its properties and,
// optionally, one element of that property.
template <class Base>
class NamesProperty : public Base {
 public:
  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  std::optional<uint32_t> GetPropertyArrayIndex() const {
    return propertyArrayIndex_.IsValid() ? std::optional(propertyArrayIndex_.GetValue()) : std::nullopt;
  }

 protected:
  // Refuses a type or an instance that does not fit an object identifier, with a line in the caller's name.
  bool NameProperty(ObjectType type, uint32_t instance, PropertyId property, std::optional<uint32_t> arrayIndex,
                    const LogSite& site = {}) {
    const auto typeNumber = static_cast<uint32_t>(type);
    if (typeNumber > BACnetObjectIdentifier::kMaxObjectType || instance > BACnetObjectIdentifier::kNoInstance) {
      return site.Error("object identifier out of range, type=[%u] instance=[%u]", typeNumber, instance);
    }
    objectIdentifier_.SetValue(type, instance);
    NamePropertyOfObject(property, arrayIndex);
    return true;
  }

  void NamePropertyOfObject(PropertyId property, std::optional<uint32_t> arrayIndex) {
    propertyIdentifier_.SetValue(property);
    propertyArrayIndex_ = arrayIndex ? BACnetPrimitiveUINT(*arrayIndex) : BACnetPrimitiveUINT();
  }

  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
};

}  // namespace QVRBACnetStack
