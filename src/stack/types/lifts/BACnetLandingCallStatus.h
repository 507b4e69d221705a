#pragma once

#include <memory>
#include <string_view>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/ElevatorEnums.h"

namespace QVRBACnetStack {

// A call made at a landing: for a direction of travel, or for a destination floor.
class BACnetLandingCallStatus : public Constructed<BACnetLandingCallStatus> {
 public:
  static const Schema kSchema;

  BACnetLandingCallStatus() = default;
  BACnetLandingCallStatus(const BACnetLandingCallStatus& other) : Constructed() { *this = other; }
  // When `other` has no command, this one's stays and the value becomes invalid.
  BACnetLandingCallStatus& operator=(const BACnetLandingCallStatus& other);

  // An empty text is none; one that is too long gives an invalid status. Null when memory runs out, and for a
  // destination that is no Unsigned8.
  static std::unique_ptr<BACnetLandingCallStatus> CreateWithDirection(uint8_t floorNumber, LiftCarDirection direction,
                                                                      std::string_view floorText = {});
  static std::unique_ptr<BACnetLandingCallStatus> CreateWithDestination(uint8_t floorNumber, uint32_t destination,
                                                                        std::string_view floorText = {});

  // The setters leave the validity as it is. Each of these two removes the other command.
  bool SetDirection(LiftCarDirection direction);
  bool SetDestination(uint8_t destination);
  // An empty text is present. One that is too long is refused, and leaves none.
  bool SetFloorText(std::string_view text);

  uint8_t GetFloorNumber() const { return static_cast<uint8_t>(floorNumber_.GetValue()); }
  bool HasDirection() const { return direction_.IsValid(); }
  LiftCarDirection GetDirection() const { return LiftCarDirection{direction_.GetValue()}; }
  bool HasDestination() const { return destination_.IsValid(); }
  uint8_t GetDestination() const { return static_cast<uint8_t>(destination_.GetValue()); }
  bool HasFloorText() const { return floorText_.IsValid(); }
  const std::string& GetFloorText() const { return floorText_.GetValue(); }
  size_t GetFloorTextLength() const { return floorText_.GetLength(); }

  // False without a command.
  bool GetElements(RenderElementList& elements) const override;

 private:
  static const Schema kCommand;

  bool Complete(uint8_t floorNumber, std::string_view floorText);

  BACnetPrimitiveUINT floorNumber_;
  BACnetPrimitiveENUM direction_;
  BACnetPrimitiveUINT destination_;
  BACnetPrimitiveCharSTRING floorText_;
};

}  // namespace QVRBACnetStack
