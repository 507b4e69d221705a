/*
 * Keeps each of the three possible sources in its own member, so an earlier one would stay beside
 * a new one if nothing cleared it. Each setter therefore resets the value, stores its arm and only
 * then marks the value valid.
 */
#include "stack/types/control/BACnetValueSource.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetValueSource ::= CHOICE { none [0] NULL, object [1] BACnetDeviceObjectReference, address [2] BACnetAddress }
constinit const Schema BACnetValueSource::kSchema{
    .name = "BACnetValueSource",
    .datatype = Datatype::valueSource,
    .encodeFailed = "Failed to encode the BACnetValueSource choice",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetValueSource::none_>(0, "None", "Failed to decode none"),
            Context<&BACnetValueSource::object_>(1, "Object", "Failed to decode object"),
            Context<&BACnetValueSource::address_>(2, "Address", "Failed to decode address"),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .sizedByLargestArm = true,
    .unchosenIsUnequal = true,
};

bool BACnetValueSource::SetNone() {
  Reset();
  none_.emplace();
  return MarkValid();
}

// The check comes before Reset, so a refused object leaves the old source in place. The parameter
// is a copy, so even this value's own GetObject() can be passed.
bool BACnetValueSource::SetObject(BACnetDeviceObjectReference object) {
  if (!object.IsValid()) return Log().Error("value source object is not a valid BACnetDeviceObjectReference");
  Reset();
  object_ = std::move(object);
  return MarkValid();
}

bool BACnetValueSource::SetAddress(BACnetAddress address) {
  if (!address.IsValid()) return Log().Error("value source address is not a valid BACnetAddress");
  Reset();
  address_ = std::move(address);
  return MarkValid();
}

// Copies the unset arms too: when other holds an object, its empty address_ replaces an address
// held here.
BACnetValueSource& BACnetValueSource::operator=(const BACnetValueSource& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    none_ = other.none_;
    object_ = other.object_;
    address_ = other.address_;
  });
}

}  // namespace QVRBACnetStack
