#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/ElevatorEnums.h"

namespace QVRBACnetStack {

// A landing call that was assigned to a lift car.
class BACnetLandingCall : public Constructed<BACnetLandingCall> {
 public:
  static const Schema kSchema;

  BACnetLandingCall() = default;
  BACnetLandingCall(uint8_t floorNumber, LiftCarDirection direction)
      : floorNumber_(floorNumber), direction_(direction) {
    MarkValid();
  }

  uint8_t GetFloorNumber() const { return static_cast<uint8_t>(floorNumber_.GetValue()); }
  LiftCarDirection GetDirection() const { return LiftCarDirection{direction_.GetValue()}; }

 private:
  BACnetPrimitiveUINT floorNumber_;
  BACnetPrimitiveENUM direction_;
};

}  // namespace QVRBACnetStack
