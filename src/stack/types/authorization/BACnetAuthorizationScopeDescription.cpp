/*
 * Ties a scope's name and its explaining text to two application-tagged character strings. Both
 * carry the same kind of tag, so only their order tells the name from the description, and the two
 * schema entries must not change places.
 */
#include "stack/types/authorization/BACnetAuthorizationScopeDescription.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetAuthorizationScopeDescription ::= SEQUENCE { name CharacterString, description CharacterString }
constinit const Schema BACnetAuthorizationScopeDescription::kSchema{
    .name = "BACnetAuthorizationScopeDescription",
    .datatype = Datatype::authorizationScopeDescription,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetAuthorizationScopeDescription::scopeName_>("ScopeName", "decode scopeName"),
        Application<&BACnetAuthorizationScopeDescription::description_>("Description", "decode description"),
    }};

BACnetAuthorizationScopeDescription& BACnetAuthorizationScopeDescription::operator=(
    const BACnetAuthorizationScopeDescription& other) {
  return AssignWhole(*this, other, [&] {
    // A hand-written assignment does not copy its base by itself, so the base part needs this
    // line.
    Constructed::operator=(other);
    scopeName_ = other.scopeName_;
    description_ = other.description_;
  });
}

}  // namespace QVRBACnetStack
