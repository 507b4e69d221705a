#include "stack/types/authorization/BACnetAuthenticationClient.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetAuthenticationClient ::= SEQUENCE { authenticated BOOLEAN, device Unsigned }
constinit const Schema BACnetAuthenticationClient::kSchema{
    .name = "BACnetAuthenticationClient",
    .datatype = Datatype::authenticationClient,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetAuthenticationClient::authenticated_>("Authenticated", "decode authenticated")
            .RefuseContextTag("authenticated is context-tagged"),
        Application<&BACnetAuthenticationClient::device_>("Device", "decode device")
            .RefuseContextTag("device is context-tagged"),
    }};

}  // namespace QVRBACnetStack
