/*
 * Gives the requests that add and remove list elements one shared table of fields, and decodes the
 * elements themselves. The object, the property and the optional array index come first, because
 * ReadElements needs them to find the datatype of the elements. CheckElementsTag runs before that
 * lookup, which skips one octet and so relies on a tag [3] with something after it.
 */
#include "stack/services/properties/BACnetListElementRequest.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/profile/PropertyDatatype.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kElementsTag = 3;

}  // namespace

// SEQUENCE { object-identifier [0] BACnetObjectIdentifier, property-identifier [1] BACnetPropertyIdentifier,
//     property-array-index [2] Unsigned OPTIONAL, list-of-elements [3] ABSTRACT-SYNTAX.&Type }
struct BACnetListElementRequest::Rows {
  using Request = BACnetListElementRequest;

  // The order matters: elements_ is decoded last because its reader uses the three members before
  // it. Its decode text is kSilent, as ReadElements reports its own failures.
  static constexpr std::initializer_list<Field> kAll = {
      Context<&Request::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
      Context<&Request::propertyIdentifier_>(1, "").LoggedAs("propertyIdentifier"),
      Context<&Request::propertyArrayIndex_>(2, "PropertyArrayIndex", "propertyArrayIndex is present but malformed",
                                             "Failed to encode propertyArrayIndex")
          .Optional(),
      Context<&Request::elements_>(kElementsTag, "ListOfElements", kSilent, "Failed to encode listOfElements")
          .DecodedBy<&Request::ReadElements>(),
  };
};

constinit const Schema BACnetAddListElementRequest::kSchema{.name = "BACnetAddListElementRequest",
                                                            .datatype = Datatype::addListElementRequest,
                                                            .cloneFailed = "Out of memory when cloning %s",
                                                            .keptWithoutInput = true,
                                                            .fields = Rows::kAll};

// Shares its rows with the add request, so a change to Rows::kAll alters both services.
constinit const Schema BACnetRemoveListElementRequest::kSchema{.name = "BACnetRemoveListElementRequest",
                                                               .datatype = Datatype::removeListElementRequest,
                                                               .cloneFailed = "Out of memory when cloning %s",
                                                               .keptWithoutInput = true,
                                                               .fields = Rows::kAll};

// The list's tag comes next, with something after it.
bool BACnetListElementRequest::CheckElementsTag(const FieldReader& reader, const FailureContext& here) const {
  const std::optional<BACnetTag> tag = reader.PeekTag();
  if (!tag) {
    // Input that ends here lacks a required parameter, whereas octets that form no tag are an
    // invalid tag.
    return RejectUnlessSet(here, reader.IsAtEnd() ? RejectReason::missingRequiredParameter : RejectReason::invalidTag,
                           "Failed to decode tag for listOfElements");
  }
  if (!tag->IsContextTagWithNumber(kElementsTag)) {
    // Both requests run this code, so the service choice decides which of them the message names.
    const bool isAdd = GetServiceChoice() == ConfirmedService::addListElement;
    return Reject(here, RejectReason::invalidTag, "Expected context tag 3 (listOfElements) in %s",
                  isAdd ? "AddListElement-Request" : "RemoveListElement-Request");
  }
  // Tag [3] takes one octet, so a single octet left means that nothing follows it. Past this
  // check, subspan(1) in ReadElements is never empty.
  if (reader.GetRest().size() == 1) {
    return Reject(here, RejectReason::invalidTag, "listOfElements ends at its opening tag");
  }
  return true;
}

bool BACnetListElementRequest::ReadElements(FieldReader& reader) {
  const FailureContext here(reader.GetError(), Log().InClass(typeid(*this), "Decode"));
  if (!CheckElementsTag(reader, here)) return false;
  const ObjectType type = objectIdentifier_.GetObjectType();
  const PropertyId property = GetPropertyIdentifier();
  // The lookup gets the octets after the opening tag, while the decoding below gets them with the
  // tag still in front, together with the tag number to expect.
  const std::optional<Datatype> datatype = GetPropertyValueDatatype(
      reader.GetRest().subspan(1), type, property, GetPropertyArrayIndex(), /*acceptProprietary=*/true);
  // Without a datatype the elements cannot be decoded, so the request is rejected before elements_
  // is touched.
  if (!datatype) {
    return Reject(here, RejectReason::invalidTag,
                  "Error occurred when attempting to determine datatype of listOfElements");
  }
  // Well-formed elements of another datatype are refused by the list service itself, with an Error.
  if (reader.Advance(
          elements_.DecodeByDatatypeOrOwnTags(reader.GetRest(), here.error, kElementsTag, type, property, *datatype)))
    return true;
  // A reason that the element decoding has already set is kept; invalidTag is only the fallback.
  return RejectUnlessSet(here, RejectReason::invalidTag, "Failed to decode listOfElements");
}

}  // namespace QVRBACnetStack
