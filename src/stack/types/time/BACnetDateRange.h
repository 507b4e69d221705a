#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveDATE.h"

namespace QVRBACnetStack {

// The days from one date to another. Either may hold wildcards, and the start may lie after the end.
class BACnetDateRange : public Constructed<BACnetDateRange> {
 public:
  static const Schema kSchema;

  BACnetDateRange() = default;
  BACnetDateRange(const BACnetPrimitiveDATE& startDate, const BACnetPrimitiveDATE& endDate);

  const BACnetPrimitiveDATE& GetStartDate() const { return startDate_; }
  const BACnetPrimitiveDATE& GetEndDate() const { return endDate_; }

 private:
  BACnetPrimitiveDATE startDate_;
  BACnetPrimitiveDATE endDate_;
};

}  // namespace QVRBACnetStack
