#pragma once

#include <optional>

#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// Adds to a message the three fields that most property services begin with: an object, one of its properties and,
// optionally, one element of that property.
template <class Base>
class NamesProperty : public Base {
 public:
  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  std::optional<uint32_t> GetPropertyArrayIndex() const { return ValueIfPresent(propertyArrayIndex_); }

 protected:
  // Refuses a type or an instance that does not fit an object identifier, with a line in the caller's name.
  bool NameProperty(ObjectType type, uint32_t instance, PropertyId property, std::optional<uint32_t> arrayIndex,
                    const LogSite& site = {}) {
    if (!objectIdentifier_.SetValue(type, instance)) {
      return site.Error("object identifier out of range, type=[%u] instance=[%u]", static_cast<unsigned>(type),
                        instance);
    }
    NamePropertyOfObject(property, arrayIndex);
    return true;
  }

  void NamePropertyOfObject(PropertyId property, std::optional<uint32_t> arrayIndex) {
    propertyIdentifier_.SetValue(property);
    SetOrReset(propertyArrayIndex_, arrayIndex);
  }

  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
};

}  // namespace QVRBACnetStack
