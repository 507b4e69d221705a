#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/types/properties/BACnetPropertyReference.h"

namespace QVRBACnetStack {

// The properties that a ReadPropertyMultiple request wants of one object. Built by its setters, it is valid once it
// lists a property; an empty list decodes, and is for the request to refuse.
class BACnetReadAccessSpecification : public Constructed<BACnetReadAccessSpecification>, public IReadAccessEntry {
 public:
  static const Schema kSchema;

  // Element by element, through the setters; null when any element cannot be copied.
  std::unique_ptr<BACnetObjectBase> Clone() const override;

  BACnetReadAccessSpecification() = default;
  // References that memory cannot hold leave the copy reset and invalid.
  BACnetReadAccessSpecification(const BACnetReadAccessSpecification& other) : Constructed() { *this = other; }
  BACnetReadAccessSpecification& operator=(const BACnetReadAccessSpecification& other);
  BACnetReadAccessSpecification(BACnetReadAccessSpecification&&) = default;
  BACnetReadAccessSpecification& operator=(BACnetReadAccessSpecification&&) = default;
  // Stays invalid for an identifier that does not fit.
  BACnetReadAccessSpecification(ObjectType type, uint32_t instance) {
    if (BACnetObjectIdentifier::Fits(type, instance)) SetObjectIdentifier({type, instance});
  }

  bool SetObjectIdentifier(BACnetObjectIdentifier object);
  bool InsertPropertyReferenceAndTakeControl(std::unique_ptr<BACnetPropertyReference> reference);

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  const BACnetSequenceOf<BACnetPropertyReference>& GetPropertyReferences() const { return references_; }
  size_t GetNumberOfPropertyReferences() const { return references_.GetSize(); }
  // Null beyond the end.
  const BACnetPropertyReference* GetPropertyReference(size_t index) const { return references_.GetObjectAt(index); }

  size_t CountListedProperties() const override { return GetNumberOfPropertyReferences(); }

 private:
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetSequenceOf<BACnetPropertyReference> references_;
};

}  // namespace QVRBACnetStack
