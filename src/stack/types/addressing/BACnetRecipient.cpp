#include "stack/types/addressing/BACnetRecipient.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetRecipient ::= CHOICE { device [0] BACnetObjectIdentifier, address [1] BACnetAddress }
constinit const Schema BACnetRecipient::kSchema{
    .name = "BACnetRecipient",
    .datatype = Datatype::recipient,
    .keptWithoutInput = true,
    .arms =
        {
            Context<&BACnetRecipient::device_>(0, "Device").LoggedAs("device"),
            Context<&BACnetRecipient::address_>(1, "").LoggedAs("address"),
        },
    .badTag = {"Unable to decode the choice tag", RejectReason::other},
    .unknownArm = "Invalid context tag choice=[%u]",
    .noArm = "Both device and address are invalid and one must be valid",
    .unchosenIsUnequal = true,
};

BACnetRecipient::BACnetRecipient(const BACnetAddress& address) {
  if (!SetAddress(address)) Log().Error("Failed to set the address");
}

bool BACnetRecipient::SetDevice(const BACnetPrimitiveObjectIdentifier& device) {
  if (!device.IsValid())
    return Log().Error("Invalid device - cannot set an invalid device identifier as the recipient");
  address_.Reset();
  device_ = device;
  return MarkValid();
}

bool BACnetRecipient::SetAddress(const BACnetAddress& address) {
  if (!address.IsValid()) return Log().Error("Invalid address - cannot set an invalid address as the recipient");
  // Copied before the device arm goes: an address that memory cannot hold leaves the recipient as it was.
  BACnetAddress copy(address);
  if (!copy.IsValid()) return Log().Error("Out of memory");
  device_.Reset();
  address_ = std::move(copy);
  return MarkValid();
}

bool BACnetRecipient::GetElements(RenderElementList& elements) const {
  return RenderedParts(
      [&]() -> bool { return (IsDevice() || IsAddress()) && BACnetConstructed::GetElements(elements); });
}

BACnetRecipient& BACnetRecipient::operator=(const BACnetRecipient& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    device_ = other.device_;
    address_ = other.address_;
  });
}

}  // namespace QVRBACnetStack
