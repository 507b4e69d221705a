#include "stack/services/objects/BACnetCreateObjectACK.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// CreateObject-ACK ::= BACnetObjectIdentifier
constinit const Schema BACnetCreateObjectACK::kSchema{
    .name = "BACnetCreateObjectACK",
    .datatype = Datatype::createObjectAck,
    .typeName = "CreateObjectAck",
    .keptWithoutInput = true,
    .fields = {Application<&BACnetCreateObjectACK::objectIdentifier_>("")
                   .LoggedAs("the object identifier")
                   .RefuseContextTag("Failed to decode the object identifier")}};

}  // namespace QVRBACnetStack
