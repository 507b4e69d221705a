#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/properties/NamesProperty.h"

namespace QVRBACnetStack {

struct FailureContext;

// A list property and some elements of it: all there is to AddListElement and RemoveListElement (clauses 15.1, 15.2).
class BACnetListElementRequest : public NamesProperty<BACnetConfirmedServiceRequest> {
 public:
  // Values of the property's datatype, or raw octets where that has no class.
  const BACnetAbstractSyntaxType& GetListOfElements() const { return elements_; }

 protected:
  struct Rows;

 private:
  bool CheckElementsTag(const FieldReader& reader, const FailureContext& here) const;
  bool ReadElements(FieldReader& reader);

  BACnetAbstractSyntaxType elements_;
};

class BACnetAddListElementRequest final
    : public ConfirmedRequest<BACnetAddListElementRequest, ConfirmedService::addListElement, BACnetListElementRequest> {
 public:
  static const Schema kSchema;
};

class BACnetRemoveListElementRequest final
    : public ConfirmedRequest<BACnetRemoveListElementRequest, ConfirmedService::removeListElement,
                              BACnetListElementRequest> {
 public:
  static const Schema kSchema;
};

}  // namespace QVRBACnetStack
