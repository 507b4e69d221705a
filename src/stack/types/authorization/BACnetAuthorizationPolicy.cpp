#include "stack/types/authorization/BACnetAuthorizationPolicy.h"

#include "stack/types/authorization/AuthorizationFields.h"

namespace QVRBACnetStack {

// BACnetAuthorizationPolicy ::= SEQUENCE { not-before [0] BACnetDateTime OPTIONAL,
//     not-after [1] BACnetDateTime OPTIONAL, clients [2] SEQUENCE OF Unsigned,
//     constraint [3] BACnetAuthorizationConstraint, scope [4] BACnetAuthorizationScope }
constinit const Schema BACnetAuthorizationPolicy::kSchema{
    .name = "BACnetAuthorizationPolicy",
    .datatype = Datatype::authorizationPolicy,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        OptionalFieldAnyTag(
            Context<&BACnetAuthorizationPolicy::notBefore_>(0, "NotBefore", "malformed optional not-before")),
        OptionalFieldAnyTag(
            Context<&BACnetAuthorizationPolicy::notAfter_>(1, "NotAfter", "malformed optional not-after")),
        Context<&BACnetAuthorizationPolicy::clients_>(2, "Clients", "decode clients"),
        Context<&BACnetAuthorizationPolicy::constraint_>(3, "Constraint", "decode constraint"),
        Context<&BACnetAuthorizationPolicy::scope_>(4, "Scope", "decode scope"),
    }};

}  // namespace QVRBACnetStack
