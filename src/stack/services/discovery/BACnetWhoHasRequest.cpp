#include "stack/services/discovery/BACnetWhoHasRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// CHOICE { object-identifier [2] BACnetObjectIdentifier, object-name [3] CharacterString }
constinit const Schema BACnetWhoHasRequest::kObject{
    .name = "BACnetWhoHasRequest",
    .arms =
        {
            Context<&BACnetWhoHasRequest::objectIdentifier_>(
                2, "ObjectIdentifier", "Error decoding the object identifier for the WhoHasRequest",
                "Unable to encode WhoHasRequest objectChoice with context=[2]"),
            Context<&BACnetWhoHasRequest::objectName_>(3, "ObjectName",
                                                       "Error decoding the object name for the WhoHasRequest",
                                                       "Unable to encode WhoHasRequest objectChoice with context=[3]"),
        },
    .badTag = {"Error decoding the tag for the object choice part of the WhoHas", kRecordNothing},
    .unknownArm = "Invalid Context Tag for the WhoHas object = [%u]",
    .noArm = "WhoHasRequest has no object to encode",
};

// Who-Has-Request ::= SEQUENCE { low-limit [0] Unsigned (0..4194303) OPTIONAL, high-limit [1] likewise, object }
constinit const Schema BACnetWhoHasRequest::kSchema{
    .name = "BACnetWhoHasRequest",
    .datatype = Datatype::whoHasRequest,
    .noInput = "Who-Has requires the mandatory object identifier or object name",
    .fields = {
        Context<&BACnetWhoHasRequest::lowLimit_>(0, "DeviceInstanceRangeLowLimit", kSilent,
                                                 "Unable to encode device instance range low limit with context=[0]")
            .Optional(),
        Context<&BACnetWhoHasRequest::highLimit_>(1, "DeviceInstanceRangeHighLimit", kSilent,
                                                  "Unable to encode device instance range high limit with context=[1]")
            .Optional(),
        FieldsOf(kObject),
        Check<&BACnetWhoHasRequest::CheckLimits>(),
    }};

bool BACnetWhoHasRequest::CheckLimits(FieldReader& /*reader*/) const {
  return CheckDecodedLimits({
      .onlyOne = "only one limit was provided.  Either both must be provided or neither.",
      .tooHigh = "Who-Has limit exceeds the 22-bit device instance maximum",
      .reversed = "Who-Has low limit exceeds high limit",
  });
}

}  // namespace QVRBACnetStack
