/*
 * Supplies the layout, the log texts and the insertion check of the extended fault arm. ArmSchema
 * combines kArmTexts with the three names given here, and inserted parameters end up in the list
 * of the shared base class.
 */
#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using FaultExtended = BACnetFaultParameterFaultExtended;

// Must stay constexpr, because it is passed as a template argument.
constexpr ExtendedArmTexts kArmTexts{
    .typeName = "ExtendedFaultType",
    .typeLoggedAs = "extendedFaultType",
    .parameters =
        {
            .noMemoryForItem = "Out of memory when decoding the parameters of the fault-extended fault parameters",
            .itemNotDecoded = "failed to decode an fault-extended fault parameter",
            .itemNotStored = "failed to store a decoded fault-extended fault parameter",
        },
};

}  // namespace

constinit const Schema FaultExtended::kSchema = ArmSchema<kArmTexts>({
    .name = "BACnetFaultParameterFaultExtended",
    .datatype = Datatype::faultParameter,
    .typeName = "FaultExtended",
});

// Null is ruled out first, since the validity check dereferences the pointer. That check keeps a
// half-filled parameter out of the list.
bool FaultExtended::InsertParameterAndTakeControl(std::unique_ptr<BACnetEventParameterExtendedParameter> parameter) {
  if (!parameter) return Log().Error("no parameter to insert into the fault-extended fault parameters");
  if (!parameter->IsValid()) return Log().Error("invalid parameter for the fault-extended fault parameters");
  return Append(std::move(parameter));
}

}  // namespace QVRBACnetStack
