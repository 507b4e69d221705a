#pragma once

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "stack/types/properties/lists/BACnetAccessList.h"

namespace QVRBACnetStack {

extern template class BACnetAccessList<BACnetReadAccessSpecification>;

// What a ReadPropertyMultiple request carries.
class BACnetListOfReadAccessSpecifications : public BACnetAccessList<BACnetReadAccessSpecification> {
 public:
  // Adds a reference to the first entry for the object, or to a new last one.
  bool Insert(ObjectType type, uint32_t instance, PropertyId property, std::optional<uint32_t> arrayIndex = {});

  std::unique_ptr<BACnetObjectBase> Clone() const override;
  Datatype GetDatatype() const override { return Datatype::listOfReadAccessSpecifications; }
  std::string GetTypeName() const override {
    return RenderedText([&]() -> std::string { return "ListOfReadAccessSpecifications"; });
  }

 private:
  bool DecodeEntry(FieldReader& reader, size_t& listed, const FailureContext& here) override;
};

}  // namespace QVRBACnetStack
