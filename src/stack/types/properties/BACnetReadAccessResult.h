#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/types/properties/lists/BACnetListOfResults.h"

namespace QVRBACnetStack {

// What a ReadPropertyMultiple-ACK says of one object: a value or an error for each property, possibly of none.
// Decode reads each value as the datatype that its property has in that object.
class BACnetReadAccessResult : public Constructed<BACnetReadAccessResult>, public IReadAccessEntry {
 public:
  static const Schema kSchema;

  // Element by element, through the setters; null when any element cannot be copied.
  std::unique_ptr<BACnetObjectBase> Clone() const override;

  BACnetReadAccessResult() = default;
  // Results that memory cannot hold leave the copy reset and invalid.
  BACnetReadAccessResult(const BACnetReadAccessResult& other) : Constructed() { *this = other; }
  BACnetReadAccessResult& operator=(const BACnetReadAccessResult& other);
  BACnetReadAccessResult(BACnetReadAccessResult&&) = default;
  BACnetReadAccessResult& operator=(BACnetReadAccessResult&&) = default;
  // Stays invalid for an identifier that does not fit.
  BACnetReadAccessResult(ObjectType type, uint32_t instance) {
    if (BACnetObjectIdentifier::Fits(type, instance)) SetObjectIdentifier({type, instance});
  }

  bool SetObjectIdentifier(BACnetObjectIdentifier object);
  // An invalid result is appended too, and makes this value invalid.
  bool InsertReadResultAndTakeControl(std::unique_ptr<BACnetReadResult> result);

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  const BACnetListOfResults& GetResults() const { return results_; }

  size_t CountListedProperties() const override { return results_.GetSize(); }

 private:
  bool ReadResults(FieldReader& reader);
  bool WriteResults(FieldWriter& writer) const;

  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetListOfResults results_;
};

}  // namespace QVRBACnetStack
