#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/types/cov/BACnetCovReference.h"

namespace QVRBACnetStack {

// The properties that a SubscribeCOVPropertyMultiple subscription watches of one object. Built by its setters, it is
// valid once it lists a property; an empty list decodes.
class BACnetCovSubscriptionSpecification : public Constructed<BACnetCovSubscriptionSpecification> {
 public:
  static const Schema kSchema;

  BACnetCovSubscriptionSpecification() = default;
  // References that memory cannot hold leave the copy reset and invalid.
  BACnetCovSubscriptionSpecification(const BACnetCovSubscriptionSpecification& other) : Constructed() { *this = other; }
  BACnetCovSubscriptionSpecification& operator=(const BACnetCovSubscriptionSpecification& other);
  BACnetCovSubscriptionSpecification(BACnetCovSubscriptionSpecification&&) = default;
  BACnetCovSubscriptionSpecification& operator=(BACnetCovSubscriptionSpecification&&) = default;
  // Stays invalid for an identifier that does not fit.
  BACnetCovSubscriptionSpecification(ObjectType type, uint32_t instance) {
    if (BACnetObjectIdentifier::Fits(type, instance)) SetObjectIdentifier({type, instance});
  }

  bool SetObjectIdentifier(BACnetObjectIdentifier object);
  bool InsertCovReferenceAndTakeControl(std::unique_ptr<BACnetCovReference> reference);

  BACnetObjectIdentifier GetObjectIdentifier() const { return monitoredObject_.GetValue(); }
  const BACnetSequenceOf<BACnetCovReference>& GetCovReferences() const { return references_; }
  size_t GetNumberOfCovReferences() const { return references_.GetSize(); }
  // Null beyond the end.
  const BACnetCovReference* GetCovReference(size_t index) const { return references_.GetObjectAt(index); }

 private:
  BACnetPrimitiveObjectIdentifier monitoredObject_;
  BACnetSequenceOf<BACnetCovReference> references_;
};

}  // namespace QVRBACnetStack
