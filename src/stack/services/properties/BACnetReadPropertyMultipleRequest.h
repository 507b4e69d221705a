#pragma once

#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/types/properties/lists/BACnetListOfReadAccessSpecifications.h"

namespace QVRBACnetStack {

// Asks for any number of properties of any number of objects (clause 15.7).
class BACnetReadPropertyMultipleRequest final
    : public ConfirmedRequest<BACnetReadPropertyMultipleRequest, ConfirmedService::readPropertyMultiple> {
 public:
  static const Schema kSchema;

  // The properties of one object are asked for together, wherever they were inserted.
  bool InsertReadAccessSpecification(ObjectType type, uint32_t instance, PropertyId property,
                                     std::optional<uint32_t> arrayIndex = {});
  const BACnetListOfReadAccessSpecifications& GetListOfReadAccessSpecifications() const { return specifications_; }

 private:
  BACnetListOfReadAccessSpecifications specifications_;
};

}  // namespace QVRBACnetStack
