#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"

#include <algorithm>

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using Extended = BACnetNotificationParametersExtended;
using ExtendedParameter = BACnetNotificationParametersExtendedParameter;

constexpr TrailingListTexts kListTexts{
    .noMemoryForItem = "Out of memory when decoding the parameters of the extended notification parameters",
    .itemNotDecoded = "failed to decode an extended notification parameter",
    .itemNotStored = "failed to store a decoded extended notification parameter",
};

}  // namespace

constinit const Schema ExtendedParameter::kSchema{
    .name = "BACnetNotificationParametersExtendedParameter",
    .datatype = Datatype::notificationParametersExtendedParameter,
    .typeName = "ExtendedParameter",
    .clonesIncompletely = true,
    .arms =
        {
            AnyPrimitiveArm("Value", "Failed to decode the primitive of an extended notification parameter",
                            "Failed to encode the primitive of an extended notification parameter")
                .OnUnknownTag(
                    "No alternative of the extended notification parameter CHOICE for application tagNumber=[%u]")
                .OnCopyFailed("Out of memory when copying the primitive of an extended notification parameter"),
            ContextArm<BACnetDeviceObjectPropertyValue>(kConstructedTag, "PropertyValue")
                .LoggedAs("the property-value of an extended notification parameter")
                .OnCopyFailed("Out of memory when copying the property-value of an extended notification parameter"),
        },
    .badTag = {"Failed to decode the tag of an extended notification parameter", UnlessSet(RejectReason::invalidTag)},
    .unknownArm = "Expected the property-value [0] opening tag, got context tagNumber=[%u]",
    .noArm = "An extended notification parameter is valid but holds no CHOICE alternative",
};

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
  return GetArm() && ExtendedParameterBase::GetElements(elements);
}

constinit const Schema Extended::kSchema{
    .name = "BACnetNotificationParametersExtended",
    .datatype = Datatype::notificationParametersExtended,
    .typeName = "Extended",
    .clonesIncompletely = true,
    .fields =
        {
            VendorIdRow<&Extended::vendorId_>(),
            Context<&Extended::extendedType_>(1, "ExtendedEventType").LoggedAs("extendedEventType"),
            ParametersRow<kListTexts>(),
        },
};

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
