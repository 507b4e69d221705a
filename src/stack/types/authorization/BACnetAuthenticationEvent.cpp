/*
 * Describes an authentication event as five context-tagged fields, 0 to 4, and copies events as a
 * whole. Only the decision details may be missing; when present but malformed they are answered
 * with invalid-tag. A decision of 3 is refused, and the text of that message repeats the bound, so
 * both change together if the enum grows.
 */
#include "stack/types/authorization/BACnetAuthenticationEvent.h"

#include "stack/types/AssignWhole.h"
#include "stack/types/authorization/AuthorizationFields.h"

namespace QVRBACnetStack {

// BACnetAuthenticationEvent ::= SEQUENCE { timestamp [0] BACnetDateTime, peer [1] BACnetAuthenticationPeer,
//     client [2] BACnetAuthenticationClient, decision [3] BACnetAuthenticationDecision,
//     decision-details [4] CharacterString OPTIONAL }
constinit const Schema BACnetAuthenticationEvent::kSchema{
    .name = "BACnetAuthenticationEvent",
    .datatype = Datatype::authenticationEvent,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAuthenticationEvent::timestamp_>(0, "Timestamp", "decode timestamp"),
        Context<&BACnetAuthenticationEvent::peer_>(1, "Peer", "decode peer"),
        Context<&BACnetAuthenticationEvent::client_>(2, "Client", "decode client"),
        Context<&BACnetAuthenticationEvent::decision_>(3, "Decision", "decode decision")
            .AtMost(static_cast<uint32_t>(AuthenticationDecision::denyNonRelay), "decision=[%u] is outside 0..2"),
        OptionalField(Context<&BACnetAuthenticationEvent::decisionDetails_>(4, "DecisionDetails",
                                                                            "malformed optional decisionDetails")),
    }};

// Also serves the copy constructor. A member added to the class must be added to the lambda, or
// copies silently lack it.
BACnetAuthenticationEvent& BACnetAuthenticationEvent::operator=(const BACnetAuthenticationEvent& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    timestamp_ = other.timestamp_;
    // The peer's own assignment runs a nested AssignWhole, because its host name may need memory.
    peer_ = other.peer_;
    client_ = other.client_;
    decision_ = other.decision_;
    decisionDetails_ = other.decisionDetails_;
  });
}

}  // namespace QVRBACnetStack
