#pragma once

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/properties/lists/BACnetAccessList.h"
#include "stack/types/properties/lists/BACnetWriteAccessSpecification.h"

namespace QVRBACnetStack {

extern template class BACnetAccessList<BACnetWriteAccessSpecification>;

// What a WritePropertyMultiple request carries.
class BACnetListOfWriteAccessSpecifications : public BACnetAccessList<BACnetWriteAccessSpecification> {
 public:
  // Takes the entry and empties `entry`; a refused one stays the caller's.
  bool Insert(std::unique_ptr<BACnetWriteAccessSpecification>&& entry);
  // Adds a copy of the value to the last entry if that names the object, else to a new one, so that the writes keep
  // their order. A refusal changes nothing.
  bool Insert(ObjectType type, uint32_t instance, PropertyId property, const BACnetAbstractSyntaxType& value,
              std::optional<uint32_t> arrayIndex = {}, std::optional<uint8_t> priority = {});

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  Datatype GetDatatype() const override { return Datatype::listOfWriteAccessSpecifications; }
  std::string GetTypeName() const override {
    return RenderedText([&]() -> std::string { return "ListOfWriteAccessSpecifications"; });
  }

 private:
  bool DecodeEntry(FieldReader& reader, size_t& listed, const FailureContext& here) override;
};

}  // namespace QVRBACnetStack
