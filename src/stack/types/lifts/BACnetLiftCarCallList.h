#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/lifts/LiftList.h"

namespace QVRBACnetStack {

// The floors that were asked for inside a lift car, for one of its doors.
class BACnetLiftCarCallList : public LiftList<BACnetLiftCarCallList, BACnetPrimitiveUINT> {
 public:
  static const Schema kSchema;

  BACnetLiftCarCallList() = default;
  // Floors that memory cannot hold leave the copy reset and invalid.
  BACnetLiftCarCallList(const BACnetLiftCarCallList& other) : LiftList() { *this = other; }
  BACnetLiftCarCallList& operator=(const BACnetLiftCarCallList& other);
  BACnetLiftCarCallList(BACnetLiftCarCallList&&) = default;
  BACnetLiftCarCallList& operator=(BACnetLiftCarCallList&&) = default;

  // Also refuses a number that is no Unsigned8.
  bool InsertFloorNumber(std::unique_ptr<BACnetPrimitiveUINT>&& floorNumber);
  const BACnetSequenceOf<BACnetPrimitiveUINT>& GetFloorNumbers() const { return entries_; }
};

}  // namespace QVRBACnetStack
