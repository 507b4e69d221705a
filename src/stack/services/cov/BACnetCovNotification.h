#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/cov/BACnetCovValue.h"

namespace QVRBACnetStack {

// The changed values of one object in a COV-multiple notification. Built in memory, it is valid once it holds a value;
// an empty list decodes.
class BACnetCovNotification : public Constructed<BACnetCovNotification> {
 public:
  static const Schema kSchema;

  BACnetCovNotification() = default;
  BACnetCovNotification(ObjectType type, uint32_t instance);

  // Refuses null and an invalid value.
  bool InsertCovValueAndTakeControl(std::unique_ptr<BACnetCovValue> value);
  size_t GetCovValueCount() const { return values_.GetSize(); }

 private:
  BACnetPrimitiveObjectIdentifier monitoredObjectIdentifier_;
  BACnetSequenceOf<BACnetCovValue> values_;
};

}  // namespace QVRBACnetStack
