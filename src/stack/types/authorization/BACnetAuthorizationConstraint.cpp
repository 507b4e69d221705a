/*
 * Decodes two enumerated values by position and then checks their ranges together. The check is
 * itself an entry of the schema, placed last so that both values are there when it runs.
 */
#include "stack/types/authorization/BACnetAuthorizationConstraint.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

// BACnetAuthorizationConstraint ::= SEQUENCE { origin ENUMERATED, authentication ENUMERATED }
constinit const Schema BACnetAuthorizationConstraint::kSchema{
    .name = "BACnetAuthorizationConstraint",
    .datatype = Datatype::authorizationConstraint,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetAuthorizationConstraint::origin_>("Origin", "decode origin")
            .RefuseContextTag("origin is context-tagged"),
        Application<&BACnetAuthorizationConstraint::authentication_>("Authentication", "decode authentication")
            .RefuseContextTag("authentication is context-tagged"),
        Check<&BACnetAuthorizationConstraint::CheckRanges>(),
    }};

// Both values must lie in 0..2. Origin 1 with authentication 3 fails the second comparison and is
// refused as parameter-out-of-range.
bool BACnetAuthorizationConstraint::CheckRanges(FieldReader& reader) const {
  if (GetOrigin() <= AuthorizationConstraintOrigin::anyNetwork &&
      GetAuthentication() <= AuthorizationConstraintAuthentication::anyMethod) {
    return true;
  }
  // One message serves both values, so it prints the raw numbers of each to show which was wrong.
  return Reporter(kSchema, "Decode")
      .Refuse("origin=[%u] or authentication=[%u] is outside 0..2", RejectReason::parameterOutOfRange,
              reader.GetError(), {origin_.GetValue(), authentication_.GetValue()});
}

}  // namespace QVRBACnetStack
