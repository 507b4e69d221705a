/*
 * Describes a name with an optional primitive value, and a list of such pairs, as schema tables
 * for the inherited codec. The value has no context tag of its own: it is recognised by its
 * primitive tag, which is why that row carries separate messages for a bad and an unknown tag. The
 * pair has a handwritten copy, and the list a handwritten encode.
 */
#include "stack/types/properties/BACnetNameValue.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetNameValue ::= SEQUENCE { name [0] CharacterString, value ABSTRACT-SYNTAX.&Type OPTIONAL }
constinit const Schema BACnetNameValue::kSchema{
    .name = "BACnetNameValue",
    .datatype = Datatype::nameValue,
    .clonesIncompletely = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetNameValue::name_>(0, "Name").LoggedAs("name"),
        AnyPrimitive<&BACnetNameValue::value_>("Value")
            .LoggedAs("value")
            .Optional()
            .OnBadTag({"Failed to decode value tag", UnlessSet(RejectReason::invalidTag)})
            .OnUnknownTag("Unsupported value primitive tag=[%u]"),
    }};

// BACnetNameValueCollection ::= SEQUENCE { members [0] SEQUENCE OF BACnetNameValue }
constinit const Schema BACnetNameValueCollection::kSchema{
    .name = "BACnetNameValueCollection",
    .datatype = Datatype::nameValueCollection,
    .noInput = "BACnetNameValueCollection::Decode - Invalid parameters",
    .noRoom = "BACnetNameValueCollection::Encode - Out of buffer space, segmentation not supported",
    .cloneFailed = "BACnetNameValueCollection::operator= - failed to clone a member (out of memory)",
    .rendersTags = false,
    .fields = {
        Context<&BACnetNameValueCollection::members_>(0, "",
                                                      "BACnetNameValueCollection::Decode - Failed to decode members",
                                                      "BACnetNameValueCollection::Encode - Failed to encode members")
            .RenderItems(),
    }};

size_t BACnetNameValueCollection::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  // Passing true in place of the object's own state lets an unfilled list through: it is written
  // as tag 0 opened and closed with nothing between.
  return EncodeValue(kSchema, *this, /*isValid=*/true, output, error);
}

BACnetNameValue& BACnetNameValue::operator=(const BACnetNameValue& other) {
  // Both the name and the value can fail to copy for want of memory, so they are assigned together
  // under AssignWhole.
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    name_ = other.name_;
    value_ = other.value_;
  });
}

}  // namespace QVRBACnetStack
