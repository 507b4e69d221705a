#pragma once

#include "stack/types/lifts/BACnetLandingDoor.h"
#include "stack/types/lifts/LiftList.h"

namespace QVRBACnetStack {

// The landing doors on every floor that one door of a lift car serves.
class BACnetLandingDoorStatus : public LiftList<BACnetLandingDoorStatus, BACnetLandingDoor> {
 public:
  static const Schema kSchema;

  BACnetLandingDoorStatus() = default;
  // Doors that memory cannot hold leave the copy reset and invalid.
  BACnetLandingDoorStatus(const BACnetLandingDoorStatus& other) : LiftList() { *this = other; }
  BACnetLandingDoorStatus& operator=(const BACnetLandingDoorStatus& other);
  BACnetLandingDoorStatus(BACnetLandingDoorStatus&&) = default;
  BACnetLandingDoorStatus& operator=(BACnetLandingDoorStatus&&) = default;

  bool InsertLandingDoor(std::unique_ptr<BACnetLandingDoor>&& door) { return Insert(std::move(door)); }
  const BACnetSequenceOf<BACnetLandingDoor>& GetLandingDoors() const { return entries_; }
};

}  // namespace QVRBACnetStack
