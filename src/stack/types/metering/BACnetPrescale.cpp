#include "stack/types/metering/BACnetPrescale.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetPrescale ::= SEQUENCE { multiplier [0] Unsigned, modulo-divide [1] Unsigned }
constinit const Schema BACnetPrescale::kSchema{
    .name = "BACnetPrescale",
    .datatype = Datatype::prescale,
    .rendersTags = false,
    .fields = {
        Context<&BACnetPrescale::multiplier_>(0, "Multiplier").LoggedAs("multiplier"),
        Context<&BACnetPrescale::moduloDivide_>(1, "ModuloDivide")
            .LoggedAs("modulo-divide")
            .NotWithin(0, 0, "Decoded moduloDivide=0 is out of domain (cl. 12.61)"),
    }};

}  // namespace QVRBACnetStack
