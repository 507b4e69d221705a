/*
 * Describes how an authorization scope is laid out in BACnet octets: a bit string of standard
 * operations, then an optional list of names under context tag 0. The schema entries stand in wire
 * order, with a tag check between the two fields so that broken octets after the bits are refused
 * before the list is looked for. Copies go through AssignWhole, which leaves either the whole
 * scope or a reset one.
 */
#include "stack/types/authorization/BACnetAuthorizationScope.h"

#include "stack/types/AssignWhole.h"
#include "stack/types/authorization/AuthorizationFields.h"

namespace QVRBACnetStack {

namespace {

constexpr uint8_t kExtendedTag = 0;

}  // namespace

// BACnetAuthorizationScope ::= SEQUENCE { standard BIT STRING, extended [0] SEQUENCE OF CharacterString OPTIONAL }
constinit const Schema BACnetAuthorizationScope::kSchema{
    .name = "BACnetAuthorizationScope",
    .datatype = Datatype::authorizationScope,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Application<&BACnetAuthorizationScope::standard_>("Standard", "decode standard"),
        Check<&BACnetAuthorizationScope::CheckTrailingTag>(),
        Context<&BACnetAuthorizationScope::extended_>(kExtendedTag, "Extended", "decode extended")
            .Optional()
            .RenderItems()
            .DecodedBy<&BACnetAuthorizationScope::ReadExtended>(),
    }};

bool BACnetAuthorizationScope::CheckTrailingTag(FieldReader& reader) const {
  return CheckNextTagDecodes(kSchema, reader, "malformed trailing tag after standard scope");
}

// A tag of any form with the list's number announces it.
bool BACnetAuthorizationScope::ReadExtended(FieldReader& reader) {
  // A closing tag 0 counts as an announcement too, so it reaches the read instead of passing for
  // an absent list. An unannounced list is a success that leaves extended_ alone.
  const bool isAnnounced = reader.IsNextField(kExtendedTag) || reader.IsNextClosing(kExtendedTag);
  return !isAnnounced || reader.Read(extended_, kExtendedTag);
}

BACnetAuthorizationScope& BACnetAuthorizationScope::operator=(const BACnetAuthorizationScope& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    standard_ = other.standard_;
    extended_ = other.extended_;
  });
}

}  // namespace QVRBACnetStack
