#pragma once

#include <vector>

#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/types/properties/BACnetObjectSpecifier.h"
#include "stack/types/properties/lists/BACnetSequenceOfPropertyValue.h"

namespace QVRBACnetStack {

// Asks for a new object (clause 15.3). An initial value that its property cannot take does not fail the decode, so that
// the answer can name it.
class BACnetCreateObjectRequest final
    : public ConfirmedRequest<BACnetCreateObjectRequest, ConfirmedService::createObject> {
 public:
  static const Schema kSchema;

  const BACnetObjectSpecifier& GetObjectSpecifier() const { return objectSpecifier_; }
  const BACnetSequenceOfPropertyValue& GetListOfInitialValues() const { return initialValues_; }
  // Whether the value at that position, counted from 1, could not be made into its property's constructed type.
  bool IsUntypedInitialValue(uint32_t position) const;

  std::unique_ptr<BACnetObjectBase> Clone() const override;
  size_t GetMinimumMemoryCount() const override;
  void Reset() override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  ObjectType GetSpecifiedType() const;
  bool ReadInitialValues(FieldReader& reader);

  BACnetObjectSpecifier objectSpecifier_;
  BACnetSequenceOfPropertyValue initialValues_;
  std::vector<uint32_t> untypedPositions_;
};

}  // namespace QVRBACnetStack
