#pragma once

#include "stack/types/lifts/BACnetLandingDoor.h"
#include "stack/types/lifts/LiftList.h"

namespace QVRBACnetStack {

// The landing doors on every floor that one door of a lift car serves.
class BACnetLandingDoorStatus : public LiftList<BACnetLandingDoorStatus, BACnetLandingDoor> {
 public:
  static const Schema kSchema;

  bool InsertLandingDoor(std::unique_ptr<BACnetLandingDoor>&& door) { return Insert(std::move(door)); }
  const BACnetSequenceOf<BACnetLandingDoor>& GetLandingDoors() const { return entries_; }
};

}  // namespace QVRBACnetStack
