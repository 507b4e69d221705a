/*
 * Maps the issuing device and up to two signing keys to context tags 0, 1 and 2. The keys are
 * optional and each has its own tag, so a server can carry the second without the first: tag 0
 * followed by tag 2 leaves signingKey1_ absent. Copying goes member by member inside AssignWhole,
 * because a key's octets may not fit in memory.
 */
#include "stack/types/authorization/BACnetAuthorizationServer.h"

#include "stack/types/AssignWhole.h"
#include "stack/types/authorization/AuthorizationFields.h"

namespace QVRBACnetStack {

// BACnetAuthorizationServer ::= SEQUENCE { auth-server [0] Unsigned, signing-key-1 [1] OCTET STRING OPTIONAL,
//                                          signing-key-2 [2] OCTET STRING OPTIONAL }
constinit const Schema BACnetAuthorizationServer::kSchema{
    .name = "BACnetAuthorizationServer",
    .datatype = Datatype::authorizationServer,
    .noInput = kSilent,
    .noRoom = kSilent,
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAuthorizationServer::authServer_>(0, "AuthServer", "Failed to decode auth-server"),
        OptionalField(
            Context<&BACnetAuthorizationServer::signingKey1_>(1, "SigningKey1", "malformed optional signing-key1")),
        OptionalField(
            Context<&BACnetAuthorizationServer::signingKey2_>(2, "SigningKey2", "malformed optional signing-key2")),
    }};

BACnetAuthorizationServer& BACnetAuthorizationServer::operator=(const BACnetAuthorizationServer& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    authServer_ = other.authServer_;
    // Absent keys are assigned too, so that the target does not keep a key of its own that other
    // lacks.
    signingKey1_ = other.signingKey1_;
    signingKey2_ = other.signingKey2_;
  });
}

}  // namespace QVRBACnetStack
