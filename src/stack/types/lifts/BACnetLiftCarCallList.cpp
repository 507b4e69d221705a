/*
 * Describes the list of floor numbers called inside a car, and guards what enters it. Decoding is
 * limited by the schema and insertion by InsertFloorNumber, both to 255, so the two limits have to
 * change together.
 */
#include "stack/types/lifts/BACnetLiftCarCallList.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetLiftCarCallList ::= SEQUENCE { floor-numbers [0] SEQUENCE OF Unsigned8 }
constinit const Schema BACnetLiftCarCallList::kSchema{
    .name = "BACnetLiftCarCallList",
    .datatype = Datatype::liftCarCallList,
    .cloneFailed = "Failed to clone/insert a floor number",
    .fields = {
        Context<&BACnetLiftCarCallList::entries_>(0, "FloorNumbers")
            .LoggedAs("floor numbers")
            .AtMost(UINT8_MAX, {"floor number %u at index [%u] exceeds the Unsigned8 domain", kValueOutOfRange}),
    }};

// Null is tested before anything is read through the pointer. A refused number has not been moved
// from and stays with the caller.
bool BACnetLiftCarCallList::InsertFloorNumber(std::unique_ptr<BACnetPrimitiveUINT>&& floorNumber) {
  if (!floorNumber || !floorNumber->IsValid()) return Log().Error("floor number is NULL or not valid");
  // 255 is taken and 256 is refused; the primitive itself can hold more than eight bits.
  if (floorNumber->GetValue() > UINT8_MAX) {
    return Log().Error("floor number [%u] exceeds the Unsigned8 domain", floorNumber->GetValue());
  }
  return Insert(std::move(floorNumber));
}

BACnetLiftCarCallList& BACnetLiftCarCallList::operator=(const BACnetLiftCarCallList& other) {
  return AssignWhole(*this, other, [&] { LiftList::operator=(other); });
}

}  // namespace QVRBACnetStack
