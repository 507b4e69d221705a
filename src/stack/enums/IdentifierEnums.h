// The encodable values of object types and property identifiers.

#pragma once

#include "stack/encoding/ObjectType.h"
#include "stack/encoding/PropertyId.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

class BACnetObjectType final : public BACnetEnumeration<ObjectType, BACnetObjectType> {
 public:
  using BACnetEnumeration::BACnetEnumeration;

  static constexpr bool IsProprietary(ObjectType type) { return QVRBACnetStack::IsProprietary(type); }
};

class BACnetPropertyIdentifier final : public BACnetEnumeration<PropertyId, BACnetPropertyIdentifier> {
 public:
  using BACnetEnumeration::BACnetEnumeration;

  static constexpr bool IsProprietary(PropertyId property) { return QVRBACnetStack::IsProprietary(property); }

  // Whether the property belongs to an object's intrinsic event reporting.
  static bool IsEventReportingProperty(PropertyId property);

  std::string GetTypeName() const override {
    return RenderedText([&]() -> std::string { return "PropertyIdentifier"; });
  }
};

}  // namespace QVRBACnetStack
