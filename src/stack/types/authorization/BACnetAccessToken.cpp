/*
 * Lays out an access token as ten context-tagged fields, numbered 0 to 9 in the order of the
 * encoding, and copies tokens as a whole. Only the two time limits may be missing. The bound on
 * key-id lets GetKeyId narrow to uint8_t without loss: a received 256 is refused, where the cast
 * would give 0. The copy constructor runs through the assignment below, so both treat a failed
 * copy alike.
 */
#include "stack/types/authorization/BACnetAccessToken.h"

#include "stack/types/AssignWhole.h"
#include "stack/types/authorization/AuthorizationFields.h"

namespace QVRBACnetStack {

// BACnetAccessToken ::= SEQUENCE { issuer [0] Unsigned, issued [1] BACnetDateTime, audience [2] SEQUENCE OF INTEGER,
//     not-before [3] BACnetDateTime OPTIONAL, not-after [4] BACnetDateTime OPTIONAL, client [5] Unsigned,
//     constraint [6] BACnetAuthorizationConstraint, scope [7] BACnetAuthorizationScope, key-id [8] Unsigned8,
//     signature [9] OCTET STRING }
constinit const Schema BACnetAccessToken::kSchema{
    .name = "BACnetAccessToken",
    .datatype = Datatype::accessToken,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .rendersTags = false,
    .fields = {
        Context<&BACnetAccessToken::issuer_>(0, "Issuer", "issuer"),
        Context<&BACnetAccessToken::issued_>(1, "Issued", "issued"),
        Context<&BACnetAccessToken::audience_>(2, "Audience", "audience"),
        OptionalFieldAnyTag(Context<&BACnetAccessToken::notBefore_>(3, "NotBefore")),
        OptionalFieldAnyTag(Context<&BACnetAccessToken::notAfter_>(4, "NotAfter")),
        Context<&BACnetAccessToken::client_>(5, "Client", "client"),
        Context<&BACnetAccessToken::constraint_>(6, "Constraint", "constraint"),
        Context<&BACnetAccessToken::scope_>(7, "Scope", "scope"),
        Context<&BACnetAccessToken::keyId_>(8, "KeyId", "key-id")
            .AtMost(UINT8_MAX, "key-id [%u] exceeds the Unsigned8 domain"),
        Context<&BACnetAccessToken::signature_>(9, "Signature", "signature"),
    }};

// Each data member needs a line in the lambda; one left out would keep the target's old value.
BACnetAccessToken& BACnetAccessToken::operator=(const BACnetAccessToken& other) {
  return AssignWhole(*this, other, [&] {
    // Copies the base part, which BACnetConstructed::IsValid() answers for.
    Constructed::operator=(other);
    issuer_ = other.issuer_;
    issued_ = other.issued_;
    audience_ = other.audience_;
    notBefore_ = other.notBefore_;
    notAfter_ = other.notAfter_;
    client_ = other.client_;
    constraint_ = other.constraint_;
    scope_ = other.scope_;
    keyId_ = other.keyId_;
    signature_ = other.signature_;
  });
}

}  // namespace QVRBACnetStack
