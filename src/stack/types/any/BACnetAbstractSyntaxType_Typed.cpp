// The operations of the container that know the datatypes of properties and the constructed types.

#include <algorithm>

#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/enums/EnumerationFactory.h"
#include "stack/profile/BACnetDBPropertyProfile.h"
#include "stack/profile/PropertyDatatype.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {
namespace {

using ErrorRecord = BACnetStackErrorContainer;

bool IsArrayOrList(ObjectType objectType, PropertyId property) {
  BACnetPropertyProfile profile;
  BACnetDBPropertyProfile::GetPropertyProfile(objectType, property, profile);
  return profile.IsArray() || profile.IsList();
}

bool IsOutOfRange(const std::unique_ptr<BACnetObjectBase>& value) {
  if (const auto* primitive = dynamic_cast<const BACnetPrimitiveBase*>(value.get())) {
    return primitive->HasOutOfRangeOctets();
  }
  if (const auto* dateTime = dynamic_cast<const BACnetDateTime*>(value.get())) return dateTime->IsOutOfRange();
  const auto* container = dynamic_cast<const BACnetAbstractSyntaxType*>(value.get());
  return container && container->HasOutOfRangeDateOrTime();
}

}  // namespace

// Appends the elements of one property value to a container.
class BACnetAbstractSyntaxType::TypedDecoder {
 public:
  struct Property {
    ObjectType objectType;
    PropertyId id;
    Datatype datatype;
  };

  TypedDecoder(BACnetAbstractSyntaxType& target, FieldReader& reader, uint8_t tagNumber, Property property)
      : target_(target), reader_(reader), error_(reader.GetError()), tagNumber_(tagNumber), property_(property) {}

  bool DecodeValue() {
    if (!reader_.ReadOpening(tagNumber_)) return Here().site.Error("Error decoding opening tag ");
    // Any property may hold several elements, but only an array or a list may hold none.
    if (!IsArrayOrList(property_.objectType, property_.id) && !DecodeElement()) return false;
    while (const std::optional<BACnetTag> tag = reader_.PeekTag()) {
      if (tag->IsClosingTagWithNumber(tagNumber_)) return reader_.ReadClosing(tagNumber_);
      if (!DecodeElement()) return false;
    }
    return RejectUnlessSet(Here(), RejectReason::invalidTag, "Error decoding closing tag ");
  }

 private:
  bool DecodeElement() {
    if (target_.GetSize() >= kMaxElementsPerValue) return RefuseElementCount();
    if (!HasBudgetForElement()) return false;
    std::unique_ptr<BACnetObjectBase> element = CreateElement();
    if (!element) {
      // Recorded, so that no caller takes the value by its own tags instead, unchecked as its datatype.
      return AbortUnlessSet(Here(), AbortReason::outOfResources, "failed to create an object of datatype=[%u]",
                            static_cast<unsigned>(property_.datatype));
    }
    if (element->GetDatatype() == Datatype::unknownApdu) return DecodeUntyped(std::move(element));

    if (!reader_.Advance(element->Decode(reader_.GetRest(), error_)) && !IsEmptySetpointReference(*element)) {
      return RejectUnlessSet(Here(), RejectReason::invalidTag, "Failed to decode");
    }
    if (property_.datatype == Datatype::any) return TakeValuesOf(static_cast<BACnetAbstractSyntaxType&>(*element));
    return ChargeBudget(*element) && Append(std::move(element));
  }

  std::unique_ptr<BACnetObjectBase> CreateElement() const {
    // Asked for on purpose: the value goes by its own tags.
    if (property_.datatype == Datatype::unknownApdu) return TryMake<BACnetStackUnknownAPDU>();
    if (property_.datatype != Datatype::enumerated) return ObjectFactory(property_.datatype);
    if (auto enumeration = BACnetPrimitiveENUM::EnumerationFactory(property_.objectType, property_.id)) {
      return enumeration;
    }
    // An enumeration that memory ran out for is no value: taken by its own tags it would escape its domain's check.
    if (HoldsEnumeration(property_.objectType, property_.id)) return nullptr;
    return TryMake<BACnetStackUnknownAPDU>();
  }

  // The one value that takes no octets.
  bool IsEmptySetpointReference(const BACnetObjectBase& element) const {
    return element.GetDatatype() == Datatype::setpointReference && element.IsValid() && !error_.IsSet() &&
           reader_.IsNextClosing(tagNumber_);
  }

  // Without a class for the datatype each item goes by its own tag; `element` keeps a context-tagged one.
  bool DecodeUntyped(std::unique_ptr<BACnetObjectBase> element) {
    const std::optional<BACnetTag> tag = reader_.PeekTag();
    if (!tag) return RejectUnlessSet(Here(), RejectReason::invalidTag, "Error decoding tag for unknown apdu");
    if (tag->IsClosingTagWithNumber(tagNumber_)) return true;
    if (tag->IsClosingTag()) {
      return Reject(Here(), RejectReason::invalidTag, "Unmatched closing tag [%u] in a value of tag [%u]",
                    tag->GetTagNumber(), tagNumber_);
    }
    if (tag->IsOpeningTag()) return DecodeRestGenerically();

    if (!tag->IsContextSpecific()) element = CreatePrimitive(tag->GetTagNumber());
    if (!element) return false;
    if (!reader_.Advance(element->Decode(reader_.GetRest(), error_))) {
      return Here().site.Error("failed to decode unknown apdu");
    }
    return Append(std::move(element));
  }

  std::unique_ptr<BACnetObjectBase> CreatePrimitive(uint8_t tagNumber) const {
    if (auto primitive = PrimitiveFactory(Datatype{tagNumber})) return primitive;
    if (Datatype{tagNumber} <= Datatype::objectIdentifier) return AbortOutOfMemory(Here());
    return Reject(Here(), RejectReason::invalidTag, "Invalid primitive tag number=[%u]", tagNumber);
  }

  bool DecodeRestGenerically() {
    BACnetAbstractSyntaxType rest;
    if (!reader_.Advance(rest.Decode(reader_.GetRest(), error_))) {
      return Here().site.Error("Error decoding internal abstract syntax type");
    }
    return TakeValuesOf(rest);
  }

  bool TakeValuesOf(BACnetAbstractSyntaxType& source) {
    if (target_.GetSize() + source.GetSize() > kMaxElementsPerValue) return RefuseElementCount();
    return std::ranges::all_of(source.values_, [this](auto& value) { return Append(std::move(value)); });
  }

  bool Append(std::unique_ptr<BACnetObjectBase> value) {
    if (target_.InsertObjectAndTakeControl(std::move(value))) return true;
    return AbortOutOfMemory(Here());
  }

  bool HasBudgetForElement() const {
    if (property_.datatype == Datatype::readAccessResult) {
      return error_.GetReadAccessResultCount() < ErrorRecord::kMaxReadAccessResults || RefuseResults();
    }
    if (property_.datatype != Datatype::readAccessSpecification) return true;
    if (error_.GetReadAccessSpecificationReferenceCount() >= ErrorRecord::kMaxReadAccessSpecificationReferences) {
      return RefuseReferences();
    }
    if (target_.GetSize() < BACnetSequenceOfBase::kMaxElements) return true;
    return Abort(Here(), AbortReason::bufferOverflow,
                 "ReadAccessSpecification element count exceeds STACK_OPTION_MAX_SEQUENCE_OF_ELEMENTS=[%zu]",
                 BACnetSequenceOfBase::kMaxElements);
  }

  bool ChargeBudget(const BACnetObjectBase& element) {
    const auto* entry = dynamic_cast<const IReadAccessEntry*>(&element);
    if (!entry) return true;
    const auto count = static_cast<uint32_t>(entry->CountListedProperties());
    if (element.GetDatatype() == Datatype::readAccessResult) {
      error_.AddReadAccessResults(count);
      return error_.GetReadAccessResultCount() <= ErrorRecord::kMaxReadAccessResults || RefuseResults();
    }
    error_.AddReadAccessSpecificationReferences(count);
    return error_.GetReadAccessSpecificationReferenceCount() <= ErrorRecord::kMaxReadAccessSpecificationReferences ||
           RefuseReferences();
  }

  bool RefuseElementCount() const {
    return Abort(Here(), AbortReason::bufferOverflow, "Value element count exceeds MAX_ELEMENTS_PER_VALUE=[%zu]",
                 kMaxElementsPerValue);
  }

  bool RefuseReferences() const {
    return Abort(Here(), AbortReason::bufferOverflow,
                 "ReadAccessSpecification property references exceed the budget of [%u]",
                 ErrorRecord::kMaxReadAccessSpecificationReferences);
  }

  bool RefuseResults() const {
    return Abort(Here(), AbortReason::bufferOverflow, "ReadAccessResult results exceed the budget of [%u]",
                 ErrorRecord::kMaxReadAccessResults);
  }

  FailureContext Here(LogSite site = {}) const {
    return {error_, site.Named("QVRBACnetStack::BACnetAbstractSyntaxType::DecodeByDatatype")};
  }

  BACnetAbstractSyntaxType& target_;
  FieldReader& reader_;
  ErrorRecord& error_;
  uint8_t tagNumber_;
  Property property_;
};

size_t BACnetAbstractSyntaxType::DecodeByDatatype(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                                                  ObjectType objectType, PropertyId property, Datatype datatype) {
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  if (!error.EnterNesting()) {
    return Reject(error, RejectReason::other, "Typed value nested deeper than [%u] levels",
                  ErrorRecord::kMaxNestingDepth);
  }
  const DecodeBudgetGuard budget(error);
  FieldReader reader(input, error);
  const bool isDecoded = TypedDecoder(*this, reader, tagNumber, {objectType, property, datatype}).DecodeValue();
  error.LeaveNesting();

  if (!isDecoded) Reset();
  SetValid(isDecoded);
  return isDecoded ? reader.GetUsed() : 0;
}

size_t BACnetAbstractSyntaxType::DecodeByOwnTagsAfterTypedFailure(Octets input, BACnetStackErrorContainer& error,
                                                                  uint8_t tagNumber, ObjectType objectType,
                                                                  PropertyId property, Datatype typed) {
  if (error.IsSet() && !error.IsReject(RejectReason::invalidTag)) return 0;
  const BACnetStackErrorContainer refusal = error;
  error.Clear();
  size_t length = DecodeByDatatype(input, error, tagNumber, objectType, property, Datatype::unknownApdu);
  // Context tags where a constructed value belongs may be a broken encoding of that very type: no telling.
  const Datatype first = GetDatatypeAt(0);
  if (IsConstructedDatatype(typed) && (first == Datatype::unknownApdu || first == Datatype::abstractSyntaxType)) {
    Reset();
    length = 0;
  }
  if (length == 0) error = refusal;
  return length;
}

size_t BACnetAbstractSyntaxType::DecodeByDatatypeOrOwnTags(Octets input, BACnetStackErrorContainer& error,
                                                           uint8_t tagNumber, ObjectType objectType,
                                                           PropertyId property, Datatype datatype) {
  HeldLogLines firstAttempt;
  if (const size_t length = DecodeByDatatype(input, error, tagNumber, objectType, property, datatype)) return length;
  const size_t length = DecodeByOwnTagsAfterTypedFailure(input, error, tagNumber, objectType, property, datatype);
  if (length != 0) firstAttempt.Drop();
  return length;
}

std::unique_ptr<BACnetObjectBase> BACnetAbstractSyntaxType::GetObjectByDatatypeAndTakeControl(Datatype datatype,
                                                                                              size_t index) const {
  if (!encoded_.IsEmpty()) return DecodeEncodedAt(datatype, index);
  if (values_.empty()) return nullptr;
  const BACnetObjectBase* value = GetObjectByDatatype(datatype, index);
  if (!value) return Log().Error("Failed to get an object with datatype=[%u]", static_cast<unsigned>(datatype));
  if (auto clone = value->Clone()) return clone;
  return Log().Error("Failed to clone object, out of memory");
}

std::unique_ptr<BACnetObjectBase> BACnetAbstractSyntaxType::DecodeEncodedAt(Datatype datatype, size_t index) const {
  const LogSite site = Log().InClass(typeid(*this), "GetObjectByDatatypeAndTakeControl");
  const auto code = static_cast<unsigned>(datatype);
  BACnetStackErrorContainer scratch;
  FieldReader reader(encoded_.GetOctets(), scratch);
  // The octets are read to their end, so that a fault after the value asked for is reported too.
  std::unique_ptr<BACnetObjectBase> wanted;
  for (size_t position = 0; !reader.IsAtEnd(); ++position) {
    std::unique_ptr<BACnetObjectBase> value = ObjectFactory(datatype);
    if (!value) return site.Error("Out of memory when creating object from factory with datatype=[%u]", code);
    if (!reader.Advance(value->Decode(reader.GetRest(), scratch))) {
      site.Error("Failed to decode an object with datatype=[%u]", code);
      break;
    }
    if (position == index) wanted = std::move(value);
  }
  if (!wanted) return site.Error("Invalid offset");
  return wanted;
}

bool BACnetAbstractSyntaxType::HasOutOfRangeDateOrTime() const { return std::ranges::any_of(values_, IsOutOfRange); }

}  // namespace QVRBACnetStack
