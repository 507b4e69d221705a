/*
 * Describes a list of landing doors as a single field under context tag 0, and gives the list its
 * copy assignment. The entries themselves, inserting and cloning come from LiftList.
 */
#include "stack/types/lifts/BACnetLandingDoorStatus.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetLandingDoorStatus ::= SEQUENCE { landing-doors [0] SEQUENCE OF SEQUENCE {...} }
constinit const Schema BACnetLandingDoorStatus::kSchema{
    .name = "BACnetLandingDoorStatus",
    .datatype = Datatype::landingDoorStatus,
    .cloneFailed = "Failed to clone/insert a LandingDoor",
    .fields = {
        Context<&BACnetLandingDoorStatus::entries_>(0, "LandingDoors", "Failed to decode landingDoors",
                                                    "Failed to encode landing doors"),
    }};

BACnetLandingDoorStatus& BACnetLandingDoorStatus::operator=(const BACnetLandingDoorStatus& other) {
  // Assigning the base is enough, since this class adds no data of its own to LiftList's entries.
  return AssignWhole(*this, other, [&] { LiftList::operator=(other); });
}

}  // namespace QVRBACnetStack
