#pragma once

#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/types/properties/lists/BACnetListOfWriteAccessSpecifications.h"

namespace QVRBACnetStack {

// Writes any number of properties of any number of objects, in order (clause 15.10).
class BACnetWritePropertyMultipleRequest final
    : public ConfirmedRequest<BACnetWritePropertyMultipleRequest, ConfirmedService::writePropertyMultiple> {
 public:
  static const Schema kSchema;

  // Appends one write; the value is copied.
  bool InsertWriteAccessSpecification(ObjectType type, uint32_t instance, PropertyId property,
                                      const BACnetAbstractSyntaxType& value, std::optional<uint32_t> arrayIndex = {},
                                      std::optional<uint8_t> priority = {});
  // Takes `specification` over and empties it; a refused one stays the caller's.
  bool InsertWriteAccessSpecification(std::unique_ptr<BACnetWriteAccessSpecification>&& specification);
  const BACnetListOfWriteAccessSpecifications& GetListOfWriteAccessSpecifications() const { return specifications_; }

 private:
  BACnetListOfWriteAccessSpecifications specifications_;
};

}  // namespace QVRBACnetStack
