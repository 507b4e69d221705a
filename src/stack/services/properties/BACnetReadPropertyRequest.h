/*
 * Declares the request for one property's value; its naming fields and their accessors come from
 * NamesProperty, and the class adds the schema and a checked way to fill them.
 */
#pragma once

#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/properties/NamesProperty.h"

namespace QVRBACnetStack {

// Asks for the value of one property (clause 15.5).
class BACnetReadPropertyRequest final
    : public ConfirmedRequest<BACnetReadPropertyRequest, ConfirmedService::readProperty,
                              NamesProperty<BACnetConfirmedServiceRequest>> {
 public:
  static const Schema kSchema;

  BACnetReadPropertyRequest() = default;
  // Without an array index the request is for the property as a whole.
  BACnetReadPropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                            std::optional<uint32_t> arrayIndex = {});

  bool SetReadPropertyRequest(ObjectType type, uint32_t instance, PropertyId property,
                              std::optional<uint32_t> arrayIndex = {});
};

}  // namespace QVRBACnetStack
