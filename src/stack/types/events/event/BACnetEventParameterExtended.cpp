/*
 * Gives the shared Extended templates the event family's wording and schemas, and takes ownership
 * of the values that callers supply. A caller first fills a parameter with a primitive or a
 * reference and then inserts it into the arm, which takes valid parameters only. Decoding, copying
 * and encoding are left to the templates.
 */
#include "stack/types/events/event/BACnetEventParameterExtended.h"

#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {
namespace {

using Extended = BACnetEventParameterExtended;
using ExtendedParameter = BACnetEventParameterExtendedParameter;

// Used as a reference template argument, which requires static storage duration; as a local
// constant of a function it would not compile.
constexpr ExtendedParameterTexts kParameterTexts{
    .primitiveNotDecoded = "Failed to decode the primitive of an extended event parameter",
    .primitiveNotEncoded = "Failed to encode the primitive of an extended event parameter",
    .noPrimitiveForTag = "No alternative of the extended event parameter CHOICE for application tagNumber=[%u]",
    .primitiveNotCopied = "Out of memory when copying the primitive of an extended event parameter",
    .constructedName = "Reference",
    .constructedLoggedAs = "the reference of an extended event parameter",
    .constructedNotCopied = "Out of memory when copying the reference of an extended event parameter",
    .tagNotDecoded = "Failed to decode the tag of an extended event parameter",
    .notOpeningTag = "Expected the reference [0] opening tag, got context tagNumber=[%u]",
    .noAlternative = "An extended event parameter is valid but holds no CHOICE alternative",
};

// The lines for a missing opening or closing tag are not given, so the defaults of
// TrailingListTexts apply.
constexpr ExtendedArmTexts kArmTexts{
    .typeName = "ExtendedEventType",
    .typeLoggedAs = "extendedEventType",
    .parameters =
        {
            .noMemoryForItem = "Out of memory when decoding the parameters of the extended event parameters",
            .itemNotDecoded = "failed to decode an extended event parameter",
            .itemNotStored = "failed to store a decoded extended event parameter",
        },
};

}  // namespace

constinit const Schema ExtendedParameter::kSchema =
    ParameterSchema<BACnetDeviceObjectPropertyReference, kParameterTexts>({
        .name = "BACnetEventParameterExtendedParameter",
        .datatype = Datatype::eventParameterExtendedParameter,
    });

// HoldPrimitive takes the pointer by reference and leaves a refused primitive in it, so a refused
// one is destroyed with this by-value argument and does not return to the caller.
bool ExtendedParameter::SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase> primitive) {
  return HoldPrimitive(primitive, "extended event parameter");
}

bool ExtendedParameter::SetReferenceAndTakeControl(std::unique_ptr<BACnetDeviceObjectPropertyReference> reference) {
  return HoldConstructed(reference, "invalid reference for the extended event parameter");
}

constinit const Schema Extended::kSchema = ArmSchema<kArmTexts>({
    .name = "BACnetEventParameterExtended",
    .datatype = Datatype::eventParameter,
    .typeName = "Extended",
});

bool Extended::InsertParameterAndTakeControl(std::unique_ptr<ExtendedParameter> parameter) {
  if (!parameter) return Log().Error("no parameter to insert into the extended event parameters");
  // Append does not look at validity, so this check must come first. Decoding and copying refuse
  // invalid items as well, which keeps one rule for all three ways into the list.
  if (!parameter->IsValid()) return Log().Error("invalid parameter for the extended event parameters");
  return Append(std::move(parameter));
}

}  // namespace QVRBACnetStack
