/*
 * Holds one value of a priority array as a choice whose arm follows from the datatype of the
 * object given to it. Primitives go untagged, since their application tag already names the type,
 * while a container or a date-time gets a context tag. FindChoice picks the arm when a value is
 * stored, and the arm table does so when one is decoded.
 */
#include "stack/types/control/BACnetPriorityValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {
namespace {

// Used by both FindChoice and the arm table, so that stored and decoded values agree on their
// tags.
constexpr uint8_t kConstructedValueTag = 0;
constexpr uint8_t kDatetimeTag = 1;

std::optional<uint8_t> FindChoice(Datatype datatype) {
  // Relies on the order of the Datatype enum: everything up to objectIdentifier counts as a
  // primitive, NULL included. A type inserted before it would be taken as untagged.
  if (datatype <= Datatype::objectIdentifier) return BACnetChoice::kUntagged;
  if (datatype == Datatype::abstractSyntaxType) return kConstructedValueTag;
  if (datatype == Datatype::dateTime) return kDatetimeTag;
  return std::nullopt;
}

}  // namespace

// BACnetPriorityValue ::= CHOICE {
//   null NULL, real REAL, ... (every primitive),
//   constructed-value [0] ABSTRACT-SYNTAX.&Type, datetime [1] BACnetDateTime }
constinit const Schema BACnetPriorityValue::kSchema{
    .name = "BACnetPriorityValue",
    .datatype = Datatype::priorityValue,
    .noInput = "BACnetPriorityValue::Decode - Invalid parameters",
    .copyFailed = "failed to copy the priority value",
    .encodeFailed = "error occurred when encoding the PriorityValue",
    .rendersTags = false,
    .arms =
        {
            AnyPrimitiveArm("", "Unable to decode the primitive of type=[%u]")
                .Records(RejectReason::other)
                .OnUnknownTag("invalid application tag number"),
            ContextArm<BACnetAbstractSyntaxType>(kConstructedValueTag, "",
                                                 "BACnetPriorityValue::Decode - Failed to decode constructedValue"),
            ContextArm<BACnetDateTime>(kDatetimeTag, "", "BACnetPriorityValue::Decode - Failed to decode datetime"),
        },
    .badTag = {"BACnetPriorityValue::Decode - Unable to decode the choice tag", RejectReason::other},
    .unknownArm = "BACnetPriorityValue::Decode - Invalid context tag choice=[%u]",
};

BACnetPriorityValue& BACnetPriorityValue::operator=(const BACnetPriorityValue& other) {
  // Must be a named local: it has to live until the base assignment below is done, so that a
  // failed clone is reported in this type's words.
  const OwnedValue::CopyOf copying(kSchema, &other);
  Constructed::operator=(other);
  return *this;
}

bool BACnetPriorityValue::SetPriorityValueAndTakeControl(std::unique_ptr<BACnetObjectBase> value) {
  if (!value) return Log().Error("priorityValue does not exist");
  // Found before the value is moved, so a datatype without an arm is refused while the slot is
  // still untouched.
  const std::optional<uint8_t> choice = FindChoice(value->GetDatatype());
  if (!choice) {
    return Log().Error("invalid object datatype=[%u] for the priorityValue",
                       static_cast<unsigned>(value->GetDatatype()));
  }
  // A value that could not be made whole leaves the slot invalid, rather than valid and unable to encode it.
  return Choose(*choice, std::move(value));
}

bool BACnetPriorityValue::GetElements(RenderElementList& elements) const {
  // The order matters: IsValid makes sure that there is an arm before the arm is asked. An empty
  // slot gives false.
  return IsValid() && GetArm()->IsValid() && BACnetChoice::GetElements(elements);
}

}  // namespace QVRBACnetStack
