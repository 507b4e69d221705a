/*
 * Declares a reference to one property, with an optional array index and increment and a timestamp
 * flag. The constructor passes its arguments to the setter, so both build the value in the same
 * way.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/types/properties/BACnetPropertyReference.h"

namespace QVRBACnetStack {

// One property that a SubscribeCOVPropertyMultiple subscription watches.
class BACnetCovReference : public Constructed<BACnetCovReference> {
 public:
  static const Schema kSchema;

  BACnetCovReference() = default;
  BACnetCovReference(PropertyId property, std::optional<uint32_t> arrayIndex, std::optional<float> covIncrement,
                     bool timestamped) {
    SetCovReference(property, arrayIndex, covIncrement, timestamped);
  }

  // An empty arrayIndex or covIncrement means that the item is absent, not that it is 0.
  bool SetCovReference(PropertyId property, std::optional<uint32_t> arrayIndex, std::optional<float> covIncrement,
                       bool timestamped);

  const BACnetPropertyReference& GetMonitoredProperty() const { return monitoredProperty_; }
  bool HasCovIncrement() const { return covIncrement_.IsValid(); }
  // Empty exactly when HasCovIncrement() is false, so one call can replace the pair.
  std::optional<float> GetCovIncrement() const { return ValueIfPresent(covIncrement_); }
  bool GetTimestamped() const { return timestamped_.GetValue(); }

 private:
  BACnetPropertyReference monitoredProperty_;
  BACnetPrimitiveREAL covIncrement_;
  BACnetPrimitiveBOOL timestamped_;
};

}  // namespace QVRBACnetStack
