#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/lifts/LiftList.h"

namespace QVRBACnetStack {

// The floors that were asked for inside a lift car, for one of its doors.
class BACnetLiftCarCallList : public LiftList<BACnetLiftCarCallList, BACnetPrimitiveUINT> {
 public:
  static const Schema kSchema;

  // Also refuses a number that is no Unsigned8.
  bool InsertFloorNumber(std::unique_ptr<BACnetPrimitiveUINT>&& floorNumber);
  const BACnetSequenceOf<BACnetPrimitiveUINT>& GetFloorNumbers() const { return entries_; }
};

}  // namespace QVRBACnetStack
