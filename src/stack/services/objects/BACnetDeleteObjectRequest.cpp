#include "stack/services/objects/BACnetDeleteObjectRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// DeleteObject-Request ::= SEQUENCE { object-identifier BACnetObjectIdentifier }
constinit const Schema BACnetDeleteObjectRequest::kSchema{
    .name = "BACnetDeleteObjectRequest",
    .datatype = Datatype::deleteObjectRequest,
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetDeleteObjectRequest::objectIdentifier_>("")
            .LoggedAs("the object identifier")
            .RefuseContextTag("Failed to decode the object identifier"),
    }};

}  // namespace QVRBACnetStack
