#include "stack/types/access/BACnetCredentialAuthenticationFactor.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetCredentialAuthenticationFactor ::= SEQUENCE { disable [0] BACnetAccessAuthenticationFactorDisable,
//                                                     authentication-factor [1] BACnetAuthenticationFactor }
constinit const Schema BACnetCredentialAuthenticationFactor::kSchema{
    .name = "BACnetCredentialAuthenticationFactor",
    .datatype = Datatype::credentialAuthenticationFactor,
    .noInput = kSilent,
    .noRoom = kSilent,
    .rendersTags = false,
    .fields = {
        Context<&BACnetCredentialAuthenticationFactor::disable_>(0, "Disable", "Failed to decode disable"),
        Context<&BACnetCredentialAuthenticationFactor::authenticationFactor_>(1, "AuthenticationFactor",
                                                                              "Failed to decode authentication-factor"),
    }};

BACnetCredentialAuthenticationFactor& BACnetCredentialAuthenticationFactor::operator=(
    const BACnetCredentialAuthenticationFactor& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    disable_ = other.disable_;
    authenticationFactor_ = other.authenticationFactor_;
  });
}

}  // namespace QVRBACnetStack
