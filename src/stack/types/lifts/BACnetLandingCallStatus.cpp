#include "stack/types/lifts/BACnetLandingCallStatus.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

// BACnetLandingCallStatus ::= SEQUENCE { floor-number [0] Unsigned8,
//     command CHOICE { direction [1] BACnetLiftCarDirection, destination [2] Unsigned8 },
//     floor-text [3] CharacterString OPTIONAL }
constinit const Schema BACnetLandingCallStatus::kSchema{
    .name = "BACnetLandingCallStatus",
    .datatype = Datatype::landingCallStatus,
    .fields = {
        Context<&BACnetLandingCallStatus::floorNumber_>(0, "FloorNumber", "Failed to decode floorNumber",
                                                        "Failed to encode the floorNumber")
            .AtMost(UINT8_MAX, {"floorNumber=[%u] exceeds the Unsigned8 domain", kValueOutOfRange}),
        FieldsOf(kCommand),
        Context<&BACnetLandingCallStatus::floorText_>(3, "FloorText", "malformed optional floorText",
                                                      "Failed to encode the floorText")
            .Optional(),
    }};

constinit const Schema BACnetLandingCallStatus::kCommand{
    .name = "BACnetLandingCallStatus",
    .arms =
        {
            Context<&BACnetLandingCallStatus::direction_>(1, "Direction", "Failed to decode direction",
                                                          "Failed to encode the direction"),
            Context<&BACnetLandingCallStatus::destination_>(2, "Destination", "Failed to decode destination",
                                                            "Failed to encode the destination")
                .AtMost(UINT8_MAX, {"destination=[%u] exceeds the Unsigned8 domain", kValueOutOfRange}),
        },
    .badTag = "Failed to decode tag",
    .wrongTagClass = "tag is not a context tag as expected",
    .unknownArm = "Invalid tag at this location"};

BACnetLandingCallStatus& BACnetLandingCallStatus::operator=(const BACnetLandingCallStatus& other) {
  if (this == &other) return *this;
  Constructed::operator=(other);
  floorNumber_ = other.floorNumber_;
  // A floor text that memory cannot hold leaves the copy reset and invalid.
  if (!TryAllocate([&] { floorText_ = other.floorText_; })) {
    Reset();
    Log().Error("Out of memory");
    return *this;
  }
  if (other.HasDirection() || other.HasDestination()) {
    direction_ = other.direction_;
    destination_ = other.destination_;
  } else {
    Log().Error("Fatal error, should not get here. Landing Call Status must either use Direction or Destination");
    MarkInvalid();
  }
  return *this;
}

std::unique_ptr<BACnetLandingCallStatus> BACnetLandingCallStatus::CreateWithDirection(uint8_t floorNumber,
                                                                                      LiftCarDirection direction,
                                                                                      std::string_view floorText) {
  auto status = TryMake<BACnetLandingCallStatus>();
  if (!status) return nullptr;
  status->SetDirection(direction);
  if (!status->Complete(floorNumber, floorText)) Log().Error("Failed to set the landing call status using direction");
  return status;
}

std::unique_ptr<BACnetLandingCallStatus> BACnetLandingCallStatus::CreateWithDestination(uint8_t floorNumber,
                                                                                        uint32_t destination,
                                                                                        std::string_view floorText) {
  if (destination > UINT8_MAX) return Log().Error("destination [%u] exceeds the Unsigned8 domain", destination);
  auto status = TryMake<BACnetLandingCallStatus>();
  if (!status) return nullptr;
  status->SetDestination(static_cast<uint8_t>(destination));
  if (!status->Complete(floorNumber, floorText)) Log().Error("Failed to set the landing call status using destination");
  return status;
}

bool BACnetLandingCallStatus::SetDirection(LiftCarDirection direction) {
  destination_.Reset();
  direction_.SetValue(static_cast<uint32_t>(direction));
  TagMembers();
  return true;
}

bool BACnetLandingCallStatus::SetDestination(uint8_t destination) {
  direction_.Reset();
  destination_.SetValue(destination);
  TagMembers();
  return true;
}

bool BACnetLandingCallStatus::SetFloorText(std::string_view text) {
  if (!floorText_.SetValue(text)) {
    floorText_.Reset();
    return false;
  }
  TagMembers();
  return true;
}

// Without a command only the floor is shown.
bool BACnetLandingCallStatus::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    if (HasDirection() || HasDestination()) return BACnetConstructed::GetElements(elements);
    static_cast<void>(elements.AddElement(floorNumber_, "FloorNumber", 0));
    return false;
  });
}

bool BACnetLandingCallStatus::Complete(uint8_t floorNumber, std::string_view floorText) {
  floorNumber_.SetValue(floorNumber);
  return (floorText.empty() || SetFloorText(floorText)) && MarkValid();
}

}  // namespace QVRBACnetStack
