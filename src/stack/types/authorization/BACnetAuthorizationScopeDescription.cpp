#include "stack/types/authorization/BACnetAuthorizationScopeDescription.h"

#include "stack/encoding/codec/Fields.h"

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

}  // namespace QVRBACnetStack
