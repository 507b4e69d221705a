#pragma once

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/properties/BACnetReadAccessResult.h"
#include "stack/types/properties/lists/BACnetAccessList.h"

namespace QVRBACnetStack {

extern template class BACnetAccessList<BACnetReadAccessResult>;

// What a ReadPropertyMultiple-ACK carries.
class BACnetListOfReadAccessResults : public BACnetAccessList<BACnetReadAccessResult> {
 public:
  // Both add a result to the first entry for the object, or to a new last one. A refusal changes nothing.
  bool Insert(ObjectType type, uint32_t instance, PropertyId property, const BACnetError& accessError,
              std::optional<uint32_t> arrayIndex = {});
  bool Insert(ObjectType type, uint32_t instance, PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
              std::optional<uint32_t> arrayIndex = {});

  std::unique_ptr<BACnetObjectBase> Clone() const override;
  Datatype GetDatatype() const override { return Datatype::listOfReadAccessResults; }
  std::string GetTypeName() const override {
    return RenderedText([&]() -> std::string { return "ListOfReadAccessResults"; });
  }

 private:
  bool Insert(ObjectType type, uint32_t instance, std::unique_ptr<BACnetReadResult> result);
  bool DecodeEntry(FieldReader& reader, size_t& listed, const FailureContext& here) override;
};

}  // namespace QVRBACnetStack
