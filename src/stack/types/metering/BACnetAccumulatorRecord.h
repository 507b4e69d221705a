#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// An Accumulator's Logging_Record: its value at one moment, and the pulses counted since the previous record.
class BACnetAccumulatorRecord : public Constructed<BACnetAccumulatorRecord> {
 public:
  static const Schema kSchema;

  enum class Status : uint32_t { normal, starting, recovered, abnormal, failed };

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  uint32_t GetPresentValue() const { return presentValue_.GetValue(); }
  uint32_t GetAccumulatedValue() const { return accumulatedValue_.GetValue(); }
  Status GetAccumulatorStatus() const { return Status{accumulatorStatus_.GetValue()}; }

 private:
  BACnetDateTime timestamp_;
  BACnetPrimitiveUINT presentValue_;
  BACnetPrimitiveUINT accumulatedValue_;
  BACnetPrimitiveENUM accumulatorStatus_;
};

}  // namespace QVRBACnetStack
