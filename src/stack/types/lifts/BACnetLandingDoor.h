/*
 * Holds a floor number and a door status as one encodable value, usable as an entry of a landing
 * door list.
 */
#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/AccessEnums.h"

namespace QVRBACnetStack {

// The state of a lift's landing door on one floor.
class BACnetLandingDoor : public Constructed<BACnetLandingDoor> {
 public:
  static const Schema kSchema;

  BACnetLandingDoor() = default;
  // Both fields are filled before the value is marked valid, because a list refuses an entry that
  // is not.
  BACnetLandingDoor(uint8_t floorNumber, DoorStatus doorStatus) : floorNumber_(floorNumber), doorStatus_(doorStatus) {
    MarkValid();
  }

  // The cast loses nothing for a decoded value, since the schema limits it to 255.
  uint8_t GetFloorNumber() const { return static_cast<uint8_t>(floorNumber_.GetValue()); }
  DoorStatus GetDoorStatus() const { return DoorStatus{doorStatus_.GetValue()}; }

 private:
  BACnetPrimitiveUINT floorNumber_;
  BACnetPrimitiveENUM doorStatus_;
};

}  // namespace QVRBACnetStack
