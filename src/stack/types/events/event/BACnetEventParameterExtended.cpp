#include "stack/types/events/event/BACnetEventParameterExtended.h"

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using Extended = BACnetEventParameterExtended;
using ExtendedParameter = BACnetEventParameterExtendedParameter;

constexpr TrailingListTexts kListTexts{
    .noMemoryForItem = "Out of memory when decoding the parameters of the extended event parameters",
    .itemNotDecoded = "failed to decode an extended event parameter",
    .itemNotStored = "failed to store a decoded extended event parameter",
};

}  // namespace

constinit const Schema ExtendedParameter::kSchema{
    .name = "BACnetEventParameterExtendedParameter",
    .datatype = Datatype::eventParameterExtendedParameter,
    .typeName = "ExtendedParameter",
    .clonesIncompletely = true,
    .arms =
        {
            AnyPrimitiveArm("Value", "Failed to decode the primitive of an extended event parameter",
                            "Failed to encode the primitive of an extended event parameter")
                .OnUnknownTag("No alternative of the extended event parameter CHOICE for application tagNumber=[%u]")
                .OnCopyFailed("Out of memory when copying the primitive of an extended event parameter"),
            ContextArm<BACnetDeviceObjectPropertyReference>(kConstructedTag, "Reference")
                .LoggedAs("the reference of an extended event parameter")
                .OnCopyFailed("Out of memory when copying the reference of an extended event parameter"),
        },
    .badTag = {"Failed to decode the tag of an extended event parameter", UnlessSet(RejectReason::invalidTag)},
    .unknownArm = "Expected the reference [0] opening tag, got context tagNumber=[%u]",
    .noArm = "An extended event parameter is valid but holds no CHOICE alternative",
};

bool ExtendedParameter::SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase> primitive) {
  return HoldPrimitive(primitive, "extended event parameter");
}

bool ExtendedParameter::SetReferenceAndTakeControl(std::unique_ptr<BACnetDeviceObjectPropertyReference> reference) {
  return HoldConstructed(reference, "invalid reference for the extended event parameter");
}

constinit const Schema Extended::kSchema{
    .name = "BACnetEventParameterExtended",
    .datatype = Datatype::eventParameter,
    .typeName = "Extended",
    .clonesIncompletely = true,
    .fields =
        {
            VendorIdRow<&Extended::vendorId_>(),
            Context<&Extended::extendedType_>(1, "ExtendedEventType").LoggedAs("extendedEventType"),
            ParametersRow<kListTexts>(),
        },
};

bool Extended::InsertParameterAndTakeControl(std::unique_ptr<ExtendedParameter> parameter) {
  if (!parameter) return Log().Error("no parameter to insert into the extended event parameters");
  if (!parameter->IsValid()) return Log().Error("invalid parameter for the extended event parameters");
  return Append(std::move(parameter));
}

}  // namespace QVRBACnetStack
