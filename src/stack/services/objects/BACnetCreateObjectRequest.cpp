/*
 * Decodes, copies, measures and renders a request to create an object. The schema reads the object
 * specifier first and then hands the optional initial values to ReadInitialValues, which needs the
 * specifier's object type to interpret them. That decoding is lenient: it notes in
 * untypedPositions_ which values did not get their property's type, and IsUntypedInitialValue
 * looks them up there later.
 */
#include "stack/services/objects/BACnetCreateObjectRequest.h"

#include <algorithm>

#include "stack/encoding/TagLengths.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kValuesTag = 1;
constexpr const char* kValuesName = "ListOfInitialValues";
// Stands in for a number that is too large to be an object type. It has no properties.
constexpr ObjectType kNoObjectType{UINT16_MAX};

}  // namespace

// CreateObject-Request ::= SEQUENCE { object-specifier [0] CHOICE { ... },
//     list-of-initial-values [1] SEQUENCE OF BACnetPropertyValue OPTIONAL }
constinit const Schema BACnetCreateObjectRequest::kSchema{
    .name = "BACnetCreateObjectRequest",
    .datatype = Datatype::createObjectRequest,
    .cloneFailed = "Out of memory when cloning %s",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetCreateObjectRequest::objectSpecifier_>(0, "", "Failed to decode objectSpecifier",
                                                              "Failed to encode the objectSpecifier"),
        Context<&BACnetCreateObjectRequest::initialValues_>(kValuesTag, kValuesName,
                                                            "listOfInitialValues is present but malformed",
                                                            "Failed to encode the listOfInitialValues")
            .Optional()
            .DecodedBy<&BACnetCreateObjectRequest::ReadInitialValues>()
            .Records(UnlessSet(RejectReason::invalidTag))
            .NotRendered(),
    }};

bool BACnetCreateObjectRequest::IsUntypedInitialValue(uint32_t position) const {
  // The search needs the positions in ascending order, so whatever fills untypedPositions_ must
  // add them in list order.
  return std::ranges::binary_search(untypedPositions_, position);
}

std::unique_ptr<BACnetObjectBase> BACnetCreateObjectRequest::Clone() const {
  std::unique_ptr<BACnetObjectBase> copy = BACnetConstructed::Clone();
  // A copy may come back with fewer initial values than the source. Comparing the sizes finds
  // this, and the caller then gets null instead of a shortened list.
  if (copy && static_cast<BACnetCreateObjectRequest&>(*copy).initialValues_.GetSize() != initialValues_.GetSize()) {
    return Log().Error(
        "Could not clone an initial value of BACnetCreateObjectRequest (out of memory, or an element with no value)");
  }
  return copy;
}

size_t BACnetCreateObjectRequest::GetMinimumMemoryCount() const {
  // Counts two pairs of brackets, tag [0] around the specifier and tag [1] around the list, the
  // second even when the request has no list.
  return objectSpecifier_.GetMinimumMemoryCount() + initialValues_.GetMinimumMemoryCount() + 2 * kBracketsLength;
}

void BACnetCreateObjectRequest::Reset() {
  BACnetConstructed::Reset();
  // The positions are not a field of the schema, so they are cleared here; left over, they would
  // mark values of the next request.
  untypedPositions_.clear();
}

bool BACnetCreateObjectRequest::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    // The schema excludes the list from rendering, so it is added here, after the fields that the
    // base renders.
    return BACnetConstructed::GetElements(elements) && elements.AddElement(initialValues_, kValuesName, kValuesTag);
  });
}

ObjectType BACnetCreateObjectRequest::GetSpecifiedType() const {
  // A specifier that gives only a type is asked first, then one that gives a full identifier.
  return objectSpecifier_.GetObjectType().value_or(objectSpecifier_.GetObjectIdentifierType().value_or(kNoObjectType));
}

bool BACnetCreateObjectRequest::ReadInitialValues(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  // Any other tag, or the end of the input, means that there is no list, which is allowed.
  if (!reader.IsNextField(kValuesTag) && !reader.IsNextClosing(kValuesTag)) return true;
  BACnetStackErrorContainer& error = reader.GetError();
  if (!reader.ReadOpening(kValuesTag)) return false;
  if (reader.IsAtEnd())
    return Reject({error, site}, RejectReason::invalidTag, "listOfInitialValues ends at its opening tag");

  const size_t length = initialValues_.DecodeWithObjectType(
      reader.GetRest(), GetSpecifiedType(), error, BACnetSequenceOfPropertyValue::Mode::lenient, &untypedPositions_);
  // If Advance refuses the length, a list that is valid all the same is still accepted. Either way
  // the closing tag [1] must follow.
  return (reader.Advance(length) || initialValues_.IsValid()) && reader.ReadClosing(kValuesTag);
}

}  // namespace QVRBACnetStack
