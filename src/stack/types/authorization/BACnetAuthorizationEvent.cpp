/*
 * Describes an authorization event as six context-tagged fields, 0 to 5, and copies events as a
 * whole. Client, token and decision details may be missing. Client and token use the any-tag
 * variant, so a stray closing tag 2 or 3 in their place counts as a malformed field, not as an
 * absent one. A decision of 14 is refused, and its message repeats the bound.
 */
#include "stack/types/authorization/BACnetAuthorizationEvent.h"

#include "stack/types/AssignWhole.h"
#include "stack/types/authorization/AuthorizationFields.h"

namespace QVRBACnetStack {

// BACnetAuthorizationEvent ::= SEQUENCE { timestamp [0] BACnetDateTime, address [1] BACnetAddress,
//     client [2] BACnetAuthenticationClient OPTIONAL, token [3] BACnetAccessToken OPTIONAL,
//     decision [4] BACnetAuthorizationDecision, decision-details [5] CharacterString OPTIONAL }
constinit const Schema BACnetAuthorizationEvent::kSchema{
    .name = "BACnetAuthorizationEvent",
    .datatype = Datatype::authorizationEvent,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAuthorizationEvent::timestamp_>(0, "Timestamp", "timestamp"),
        Context<&BACnetAuthorizationEvent::address_>(1, "Address", "address"),
        OptionalFieldAnyTag(Context<&BACnetAuthorizationEvent::client_>(2, "Client", "malformed optional client")),
        OptionalFieldAnyTag(Context<&BACnetAuthorizationEvent::token_>(3, "Token", "malformed optional token")),
        Context<&BACnetAuthorizationEvent::decision_>(4, "Decision", "decision")
            .AtMost(static_cast<uint32_t>(AuthorizationDecision::denyOther), "decision=[%u] is outside 0..13"),
        OptionalField(Context<&BACnetAuthorizationEvent::decisionDetails_>(5, "DecisionDetails",
                                                                           "malformed optional decisionDetails")),
    }};

// Also here, a member missing from the lambda would keep its old value.
BACnetAuthorizationEvent& BACnetAuthorizationEvent::operator=(const BACnetAuthorizationEvent& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    timestamp_ = other.timestamp_;
    address_ = other.address_;
    client_ = other.client_;
    // The token's assignment is an AssignWhole of its own inside this one, as its audience, scope
    // and signature may need memory.
    token_ = other.token_;
    decision_ = other.decision_;
    decisionDetails_ = other.decisionDetails_;
  });
}

}  // namespace QVRBACnetStack
