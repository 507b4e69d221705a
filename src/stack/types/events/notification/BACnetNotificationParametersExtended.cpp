#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"

#include <algorithm>

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using Extended = BACnetNotificationParametersExtended;
using ExtendedParameter = BACnetNotificationParametersExtendedParameter;

constexpr ExtendedParameterTexts kParameterTexts{
    .primitiveNotDecoded = "Failed to decode the primitive of an extended notification parameter",
    .primitiveNotEncoded = "Failed to encode the primitive of an extended notification parameter",
    .noPrimitiveForTag = "No alternative of the extended notification parameter CHOICE for application tagNumber=[%u]",
    .primitiveNotCopied = "Out of memory when copying the primitive of an extended notification parameter",
    .constructedName = "PropertyValue",
    .constructedLoggedAs = "the property-value of an extended notification parameter",
    .constructedNotCopied = "Out of memory when copying the property-value of an extended notification parameter",
    .tagNotDecoded = "Failed to decode the tag of an extended notification parameter",
    .notOpeningTag = "Expected the property-value [0] opening tag, got context tagNumber=[%u]",
    .noAlternative = "An extended notification parameter is valid but holds no CHOICE alternative",
};

constexpr ExtendedArmTexts kArmTexts{
    .typeName = "ExtendedEventType",
    .typeLoggedAs = "extendedEventType",
    .parameters =
        {
            .noMemoryForItem = "Out of memory when decoding the parameters of the extended notification parameters",
            .itemNotDecoded = "failed to decode an extended notification parameter",
            .itemNotStored = "failed to store a decoded extended notification parameter",
        },
};

}  // namespace

constinit const Schema ExtendedParameter::kSchema = ParameterSchema<BACnetDeviceObjectPropertyValue, kParameterTexts>({
    .name = "BACnetNotificationParametersExtendedParameter",
    .datatype = Datatype::notificationParametersExtendedParameter,
});

bool ExtendedParameter::SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase>&& primitive) {
  return HoldPrimitive(primitive, "extended notification parameter");
}

bool ExtendedParameter::SetPropertyValueAndTakeControl(
    std::unique_ptr<BACnetDeviceObjectPropertyValue>&& propertyValue) {
  return HoldConstructed(propertyValue, "invalid propertyValue for the extended notification parameter");
}

bool ExtendedParameter::HasOutOfRangeDateOrTime() const {
  if (const BACnetPrimitiveBase* primitive = GetPrimitive()) return primitive->HasOutOfRangeOctets();
  const BACnetDeviceObjectPropertyValue* propertyValue = GetPropertyValue();
  return propertyValue && propertyValue->GetValue() && propertyValue->GetValue()->HasOutOfRangeDateOrTime();
}

bool ExtendedParameter::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool { return GetArm() && ExtendedParameterBase::GetElements(elements); });
}

constinit const Schema Extended::kSchema = ArmSchema<kArmTexts>({
    .name = "BACnetNotificationParametersExtended",
    .datatype = Datatype::notificationParametersExtended,
    .typeName = "Extended",
});

bool Extended::InsertParameterAndTakeControl(std::unique_ptr<ExtendedParameter>&& parameter) {
  if (!parameter || !parameter->IsValid())
    return Log().Error("invalid parameter for the extended notification parameters");
  return Append(std::move(parameter));
}

bool Extended::HasOutOfRangeDateOrTime() const {
  return std::any_of(parameters_.begin(), parameters_.end(),
                     [](const ExtendedParameter& parameter) { return parameter.HasOutOfRangeDateOrTime(); });
}

}  // namespace QVRBACnetStack
