#include "stack/types/access/BACnetAuthenticationPolicyElement.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { credential-data-input [0] BACnetDeviceObjectReference, index [1] Unsigned }
constinit const Schema BACnetAuthenticationPolicyElement::kSchema{
    .name = "BACnetAuthenticationPolicyElement",
    .datatype = Datatype::authenticationPolicyElement,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAuthenticationPolicyElement::credentialDataInput_>(0, "CredentialDataInput",
                                                                          "credential-data-input"),
        Context<&BACnetAuthenticationPolicyElement::index_>(1, "Index", "index"),
    }};

}  // namespace QVRBACnetStack
