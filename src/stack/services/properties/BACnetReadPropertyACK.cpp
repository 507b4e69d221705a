/*
 * Holds the answer that carries one property's value, and writes, reads and renders it. Two field
 * tables drive this: a short one that names the property, and the full one, which takes in the
 * short one and puts the value after it under context tag 3. Decoding depends on that order,
 * because ReadValue picks the value's datatype from the object, property and array index read just
 * before. A sender that holds the value's octets already can have just the part in front of them
 * written.
 */
#include "stack/services/properties/BACnetReadPropertyACK.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/profile/PropertyDatatype.h"

namespace QVRBACnetStack {

namespace {

constexpr const char* kValueName = "PropertyValue";
constexpr const char* kNoValue = "PropertyValue does not exist";

}  // namespace

// Kept apart from the value so that the full table, EncodeFixedPrologue and GetElements share one
// list of naming fields, and the prologue cannot drift from what Encode writes.
constinit const Schema BACnetReadPropertyACK::kPropertyFields{
    .name = "BACnetReadPropertyACK",
    .fields = {
        Context<&BACnetReadPropertyACK::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
        Context<&BACnetReadPropertyACK::propertyIdentifier_>(1, "").LoggedAs("propertyIdentifier"),
        Context<&BACnetReadPropertyACK::propertyArrayIndex_>(2, "PropertyArrayIndex", kSilent,
                                                             "Failed to encode propertyArrayIndex")
            .Optional(),
    }};

// ReadProperty-ACK ::= SEQUENCE { the three fields of the request, property-value [3] ABSTRACT-SYNTAX.&Type }
constinit const Schema BACnetReadPropertyACK::kSchema{
    .name = "BACnetReadPropertyACK",
    .datatype = Datatype::readPropertyAck,
    .typeName = "ReadPropertyAck",
    .cloneFailed = "Out of memory when cloning BACnetReadPropertyACK",
    .copiedBy = "Clone",
    .fields = {
        FieldsOf(kPropertyFields),
        Context<&BACnetReadPropertyACK::value_>(kValueTag, kValueName)
            .LoggedAs("propertyValue")
            .DecodedBy<&BACnetReadPropertyACK::ReadValue>()
            .OnMissing(kNoValue)
            .OnCopyFailed("Out of memory when cloning the property value")
            .QuietWhenOutOfRoom(),
    }};

// A constructor cannot answer false, so a refusal is logged and leaves the object marked invalid.
BACnetReadPropertyACK::BACnetReadPropertyACK(ObjectType type, uint32_t instance, PropertyId property,
                                             std::unique_ptr<BACnetAbstractSyntaxType> value,
                                             std::optional<uint32_t> arrayIndex) {
  if (!SetReadPropertyACK(type, instance, property, std::move(value), arrayIndex)) {
    Log().Error("Failed to set the read property ack");
  }
}

// Naming comes first: if it is refused, the ACK turns invalid, value_ keeps what it held, and the
// value passed in is destroyed with the parameter. A null value is accepted here and stops the ACK
// later, when it is encoded.
bool BACnetReadPropertyACK::SetReadPropertyACK(ObjectType type, uint32_t instance, PropertyId property,
                                               std::unique_ptr<BACnetAbstractSyntaxType> value,
                                               std::optional<uint32_t> arrayIndex) {
  if (!NameProperty(type, instance, property, arrayIndex)) return MarkInvalid();
  SetPropertyValueAndTakeControl(std::move(value));
  return MarkValid();
}

// The value is required although it is not written, so that a prologue is refused where a full
// encode would be. For property 85 without an array index the result is 8 octets: 5 for the object
// identifier, 2 for the property and 1 for the opening tag. The caller must add the value and the
// closing tag.
size_t BACnetReadPropertyACK::EncodeFixedPrologue(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "Invalid parameters");
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid BACnetReadPropertyACK object");
  if (!value_) return Abort(error, AbortReason::other, kNoValue);
  FieldWriter writer(output, error);
  if (!EncodeFields(kPropertyFields, *this, writer)) return 0;
  if (!writer.WriteOpening(kValueTag)) return Log().Error("Failed to encode the propertyValue opening tag");
  return writer.GetUsed();
}

bool BACnetReadPropertyACK::GetElements(RenderElementList& elements) const {
  // Stands in for a missing value, so that the rendering has a PropertyValue element either way.
  static const BACnetAbstractSyntaxType kNothing;
  return RenderedParts([&]() -> bool {
    return RenderFields(kPropertyFields, *this, elements) &&
           elements.AddElement(value_ ? *value_ : kNothing, kValueName, kValueTag);
  });
}

bool BACnetReadPropertyACK::ReadValue(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  BACnetStackErrorContainer& error = reader.GetError();
  // A new container replaces the old value before decoding, so nothing of an earlier value can mix
  // with this one.
  value_ = TryMake<BACnetAbstractSyntaxType>();
  if (!value_) {
    return Abort({error, site}, AbortReason::outOfResources,
                 "Out of memory when creating the propertyValue for decode");
  }
  const ObjectType type = objectIdentifier_.GetObjectType();
  const PropertyId property = GetPropertyIdentifier();
  const Datatype datatype = QVRBACnetStack::GetDatatype(type, property, GetPropertyArrayIndex());
  // A proprietary datatype has no known layout to decode by, so the container gets just the tag
  // that encloses the value.
  if (datatype == Datatype::proprietary) {
    return reader.Advance(value_->DecodeProprietaryValue(reader.GetRest(), error, kValueTag));
  }
  return reader.Advance(value_->DecodeByDatatype(reader.GetRest(), error, kValueTag, type, property, datatype));
}

}  // namespace QVRBACnetStack
