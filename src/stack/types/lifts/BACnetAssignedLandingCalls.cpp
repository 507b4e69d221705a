#include "stack/types/lifts/BACnetAssignedLandingCalls.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetAssignedLandingCalls ::= SEQUENCE { landing-calls [0] SEQUENCE OF SEQUENCE {...} }
constinit const Schema BACnetAssignedLandingCalls::kSchema{
    .name = "BACnetAssignedLandingCalls",
    .datatype = Datatype::assignedLandingCalls,
    .cloneFailed = "Failed to clone/insert a LandingCall",
    .fields = {
        Context<&BACnetAssignedLandingCalls::entries_>(0, "LandingCalls", "Failed to decode landingCalls",
                                                       "Failed to encode landing calls"),
    }};

BACnetAssignedLandingCalls& BACnetAssignedLandingCalls::operator=(const BACnetAssignedLandingCalls& other) {
  return AssignWhole(*this, other, [&] { LiftList::operator=(other); });
}

}  // namespace QVRBACnetStack
