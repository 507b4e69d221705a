#include "stack/services/discovery/BACnetWhoIsRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// Who-Is-Request ::= SEQUENCE { low-limit [0] Unsigned (0..4194303) OPTIONAL, high-limit [1] likewise }
constinit const Schema BACnetWhoIsRequest::kSchema{
    .name = "BACnetWhoIsRequest",
    .datatype = Datatype::whoIsRequest,
    .mayBeEmpty = true,
    .fields = {
        Context<&BACnetWhoIsRequest::lowLimit_>(0, "DeviceInstanceRangeLowLimit", kSilent,
                                                "Unable to encode device instance range low limit with context=[0]")
            .Optional(),
        Context<&BACnetWhoIsRequest::highLimit_>(1, "DeviceInstanceRangeHighLimit", kSilent,
                                                 "Unable to encode device instance range high limit with context=[1]")
            .Optional(),
        Check<&BACnetWhoIsRequest::CheckLimits>(),
    }};

BACnetWhoIsRequest::BACnetWhoIsRequest(uint32_t lowLimit, uint32_t highLimit) {
  if (!SetDeviceInstanceRangeLimits(lowLimit, highLimit)) Log().Error("Failed to set the device instance range limits");
}

bool BACnetWhoIsRequest::GetElements(RenderElementList& elements) const {
  return HasLimits() && BACnetConstructed::GetElements(elements);
}

bool BACnetWhoIsRequest::CheckLimits(FieldReader& /*reader*/) const {
  return CheckDecodedLimits({
      .onlyOne = "Only one limit was provided.  Either both must be provided or neither.",
      .tooHigh = "Who-Is limit exceeds the 22-bit device instance maximum",
      .reversed = "Who-Is low limit exceeds high limit",
  });
}

}  // namespace QVRBACnetStack
