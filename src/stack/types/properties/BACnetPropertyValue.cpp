/*
 * Holds one property value with an optional array index and priority; encoding follows the schema,
 * while decoding is done by hand. Both decode entries meet in DecodeAs, which resets the object,
 * has ReadFields walk the tags in order, and then judges the priority. With an object type,
 * ReadTypedValue looks up the datatype that the property should have; without one, the value is
 * read by its own tags. Three flags record content that could be passed over but not accepted. In
 * those cases decoding still returns a length, so callers must check validity too.
 */
#include "stack/types/properties/BACnetPropertyValue.h"

#include "stack/encoding/EncodedElement.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/profile/PropertyDatatype.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {
namespace {

// Shared by the schema rows and the handwritten reader, so that encoding and decoding agree on the
// numbers.
constexpr uint8_t kPropertyTag = 0;
constexpr uint8_t kArrayIndexTag = 1;
constexpr uint8_t kValueTag = 2;
constexpr uint8_t kPriorityTag = 3;

}  // namespace

// BACnetPropertyValue ::= SEQUENCE {
//   property-identifier [0] BACnetPropertyIdentifier, property-array-index [1] Unsigned OPTIONAL,
//   property-value [2] ABSTRACT-SYNTAX.&Type, priority [3] Unsigned (1..16) OPTIONAL }
// Decoding does not go by these rows: see ReadFields.
constinit const Schema BACnetPropertyValue::kSchema{
    .name = "BACnetPropertyValue",
    .datatype = Datatype::propertyValue,
    .cloneFailed = "Out of memory when cloning BACnetPropertyValue",
    .fields = {
        Context<&BACnetPropertyValue::propertyIdentifier_>(kPropertyTag, "").LoggedAs("the propertyIdentifier"),
        Context<&BACnetPropertyValue::propertyArrayIndex_>(kArrayIndexTag, "PropertyArrayIndex")
            .LoggedAs("the propertyArrayIndex")
            .Optional(),
        Context<&BACnetPropertyValue::value_>(kValueTag, "Value").LoggedAs("the propertyValue"),
        Context<&BACnetPropertyValue::priority_>(kPriorityTag, "Priority").LoggedAs("the priority").Optional(),
    }};

BACnetPropertyValue::BACnetPropertyValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                                         std::optional<uint32_t> arrayIndex, std::optional<uint8_t> priority) {
  if (!SetPropertyValue(property, std::move(value), arrayIndex, priority))
    Log().Error("Failed to set the property value");
}

bool BACnetPropertyValue::SetPropertyValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                                           std::optional<uint32_t> arrayIndex, std::optional<uint8_t> priority) {
  // Comes first so that each early return below leaves the object invalid, even if it was valid
  // before the call.
  MarkInvalid();
  SetPropertyIdentifier(property);
  if (!SetValue(std::move(value))) return Log().Error("Failed to set the property value");
  // The flags were about the value that has just been replaced.
  valueOutOfRange_ = unsupportedCharacterSet_ = priorityOutOfRange_ = false;
  SetOrReset(propertyArrayIndex_, arrayIndex);
  // By now the property, value and index are already replaced. A priority of 17 therefore does not
  // restore the old content; it leaves the object invalid.
  if (priority && !IsCommandPriority(*priority)) return Log().Error("Failed to set the priority");
  SetOrReset(priority_, priority);
  // A value that could not be copied whole, or was never whole, cannot be encoded.
  return value_->IsValid() && MarkValid();
}

// A null pointer is refused before the move, so the value held so far survives.
bool BACnetPropertyValue::SetValue(std::unique_ptr<BACnetAbstractSyntaxType> value) {
  if (!value) return Log().Error("Invalid parameters - propertyValue is NULL");
  value_ = std::move(value);
  return true;
}

bool BACnetPropertyValue::SetPropertyIdentifier(PropertyId property) {
  propertyIdentifier_.SetValue(property);
  TagMembers();
  return true;
}

size_t BACnetPropertyValue::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeAs(std::nullopt, input, error);
}

size_t BACnetPropertyValue::DecodeWithObjectType(Octets input, ObjectType objectType,
                                                 BACnetStackErrorContainer& error) {
  return DecodeAs(objectType, input, error);
}

size_t BACnetPropertyValue::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  // An invalid object goes to the base, which deals with that state itself. What remains below is
  // a valid object without a value, which ends in an abort.
  if (value_ || !IsValid()) return BACnetConstructed::Encode(output, error);
  Log().Notice("Value does not exist");
  return Abort(error, AbortReason::other);
}

std::unique_ptr<BACnetObjectBase> BACnetPropertyValue::Clone() const {
  if (!value_) return Log().Error("Cannot clone a BACnetPropertyValue with no value set");
  return BACnetConstructed::Clone();
}

void BACnetPropertyValue::Reset() {
  BACnetConstructed::Reset();
  // The flags are plain members outside the schema rows. One left over from an earlier message
  // would make the next good decode end as invalid.
  valueOutOfRange_ = unsupportedCharacterSet_ = priorityOutOfRange_ = false;
}

// Returns 0 when the input cannot be read through, and otherwise the octets used, even if the
// content was refused. That lets a caller step to the next value and learn from the flags what was
// wrong with this one.
size_t BACnetPropertyValue::DecodeAs(std::optional<ObjectType> objectType, Octets input,
                                     BACnetStackErrorContainer& error, const LogSite& site) {
  Reset();
  if (input.empty()) return Reject({error, site}, RejectReason::other, "Invalid parameters");
  FieldReader reader(input, error);
  if (!ReadFields(objectType, reader, site)) {
    // Drops whatever was read before the failure, such as a property identifier whose value turned
    // out to be malformed.
    Reset();
    return 0;
  }

  // Checked after reading, so that the length is still returned. A priority of 17 is dropped and
  // flagged, and the object is not marked valid.
  if (HasPriority() && !IsCommandPriority(priority_.GetValue())) {
    site.Error("Priority out of range (1-16)");
    priority_.Reset();
    priorityOutOfRange_ = true;
  } else {
    TagMembers();
    SetValid(!valueOutOfRange_ && !unsupportedCharacterSet_);
  }
  return reader.GetUsed();
}

// The order is that of the encoding, and the typed value depends on it: its datatype is looked up
// by the property and array index read first.
bool BACnetPropertyValue::ReadFields(std::optional<ObjectType> objectType, FieldReader& reader, const LogSite& site) {
  if (!reader.Read(propertyIdentifier_, kPropertyTag)) return site.Error("Failed to decode propertyIdentifier");
  if (!reader.ReadOptional(propertyArrayIndex_, kArrayIndexTag))
    return site.Error("PropertyArrayIndex is present but malformed");

  // Created before either branch, since both decode into it. Lack of memory is an abort and not a
  // reject, because the request itself may be sound.
  value_ = TryMake<BACnetAbstractSyntaxType>();
  if (!value_) {
    return Abort({reader.GetError(), site}, AbortReason::outOfResources,
                 "Failed to create BACnetAbstractSyntaxType when decoding BACnetPropertyValue, out of memory");
  }
  if (objectType) {
    if (!ReadTypedValue(*objectType, reader, site)) return false;
  } else if (!reader.Read(*value_, kValueTag)) {
    return site.Error("Failed to decode propertyValue");
  }

  // The priority is optional, so the end of the value is tested first and nothing more is looked
  // for there.
  if (reader.IsAtEndOfValue() || reader.ReadOptional(priority_, kPriorityTag)) return true;
  return site.Error("Priority is present but malformed");
}

bool BACnetPropertyValue::ReadTypedValue(ObjectType objectType, FieldReader& reader, const LogSite& site) {
  BACnetStackErrorContainer& error = reader.GetError();
  const FailureContext here(error, site);
  // The tag is peeked at and not consumed, because the decoder below is given the element with its
  // opening tag included.
  const std::optional<BACnetTag> tag = reader.PeekTag();
  if (!tag) return RejectUnlessSet(here, RejectReason::invalidTag, "Failed to decode tag for propertyValue");
  if (!tag->IsContextTagWithNumber(kValueTag)) {
    return Reject(here, RejectReason::invalidTag, "Invalid tag, expecting the Property Value tag (2)");
  }

  const Octets element = reader.GetRest();
  const PropertyId property = GetPropertyIdentifier();
  // Skips the one octet of opening tag 2, so that the lookup sees the content. The peek above has
  // shown that this octet exists.
  const std::optional<Datatype> datatype = GetPropertyValueDatatype(
      element.subspan(1), objectType, property, GetPropertyArrayIndex(), /*acceptProprietary=*/true);
  if (!datatype) {
    return Reject(here, RejectReason::invalidTag,
                  "Error occurred when attempting to determine datatype of propertyValue");
  }
  // A well-formed value of another datatype is refused by the write itself, with an Error (clause 15.9.1.3).
  if (reader.Advance(value_->DecodeByDatatypeOrOwnTags(element, error, kValueTag, objectType, property, *datatype)))
    return true;

  // Two kinds of failure are recoverable, and the error left by the decoder tells them apart from
  // malformed input. Both helpers need the reader still at the opening tag, as they go over the
  // same element again.
  if (error.IsReservedCharacterSetReject()) return SkipUnsupportedText(reader, site);
  if (error.IsUndefinedEnumerationReject() || error.IsError(ErrorClass::property, ErrorCode::valueOutOfRange)) {
    return ReadOutOfRangeValue(reader, site);
  }
  return RejectUnlessSet(here, RejectReason::invalidTag, "Failed to decode propertyValue");
}

bool BACnetPropertyValue::SkipUnsupportedText(FieldReader& reader, const LogSite& site) {
  site.Error("propertyValue holds a character string in a character set that is not supported");
  // Decoding goes on and may succeed, so the decoder's reject must not stay behind in the caller's
  // error.
  reader.GetError().Clear();
  // The text cannot be decoded, so its extent is worked out from the encoding alone; a priority
  // after it can then still be read.
  if (!reader.Advance(GetEncodedElementLength(reader.GetRest()))) {
    return Reject({reader.GetError(), site}, RejectReason::invalidTag, "Failed to find the end of the propertyValue");
  }
  // Removes anything the failed decode left in the value. The flag then keeps DecodeAs from
  // marking the object valid.
  value_->Reset();
  unsupportedCharacterSet_ = true;
  return true;
}

bool BACnetPropertyValue::ReadOutOfRangeValue(FieldReader& reader, const LogSite& site) {
  site.Error("propertyValue holds a value outside its property's range");
  reader.GetError().Clear();
  // Reads the element again without the property's datatype, so an enumeration number that the
  // property does not define is kept as it was sent. Unlike unsupported text, the value stays
  // available beside its flag.
  if (!reader.Read(*value_, kValueTag)) {
    return RejectUnlessSet({reader.GetError(), site}, RejectReason::invalidTag,
                           "Failed to decode propertyValue by its own tags");
  }
  valueOutOfRange_ = true;
  return true;
}

BACnetPropertyValue& BACnetPropertyValue::operator=(const BACnetPropertyValue& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    propertyIdentifier_ = other.propertyIdentifier_;
    propertyArrayIndex_ = other.propertyArrayIndex_;
    value_ = other.value_;
    priority_ = other.priority_;
    // The flags travel with the members; without them a copy of a refused value would be invalid
    // with no reason given.
    valueOutOfRange_ = other.valueOutOfRange_;
    unsupportedCharacterSet_ = other.unsupportedCharacterSet_;
    priorityOutOfRange_ = other.priorityOutOfRange_;
  });
}

}  // namespace QVRBACnetStack
