/*
 * Holds a property value of no fixed type, either as decoded objects in values_ or as ready-made
 * octets in encoded_. Insertion fills one of the two and marks the container valid; Encode prefers
 * the octets and otherwise encodes the objects in order. Comparison and the typed getters bridge
 * the two forms by encoding or decoding on demand, with scratch error containers so that a failed
 * attempt does not reach the caller's error record.
 */
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/BACnetChoice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

// Relies on the order of the enumerators. DecodeEncodedSinglePrimitive also casts an application
// tag number straight to Datatype, so the primitives' values must stay equal to their tag numbers.
bool IsPrimitive(Datatype datatype) { return datatype <= Datatype::objectIdentifier; }

// A nested container with a context tag is written between an opening and a closing tag; Encode
// and GetMinimumMemoryCount must agree on this test.
bool IsBracketed(const BACnetObjectBase& value) {
  return value.GetDatatype() == Datatype::abstractSyntaxType && value.GetContextTagNumber() != kNoContextTag;
}

// Call it only after IsBracketed, so that kNoContextTag is never narrowed to an octet.
uint8_t GetBracketNumber(const BACnetObjectBase& value) { return static_cast<uint8_t>(value.GetContextTagNumber()); }

// The tag of a primitive or a container is a part of its encoding here; that of any other value is not.
bool AreElementsEqual(const std::unique_ptr<BACnetObjectBase>& left, const std::unique_ptr<BACnetObjectBase>& right) {
  const bool tagCounts = IsPrimitive(left->GetDatatype()) || left->GetDatatype() == Datatype::abstractSyntaxType;
  return left->IsEqual(*right) && (!tagCounts || left->GetContextTagNumber() == right->GetContextTagNumber());
}

// The octets used; 0 when they are no such primitive.
size_t DecodePrimitive(Datatype datatype, Octets octets, std::unique_ptr<BACnetPrimitiveBase>& primitive) {
  BACnetStackErrorContainer scratch;
  primitive = PrimitiveFactory(datatype);
  const size_t used = primitive ? primitive->Decode(octets, scratch) : 0;
  // A decode that recorded an error counts as failed even if it used octets. `primitive` may then
  // still hold an object, so callers go by the count.
  return scratch.IsSet() ? 0 : used;
}

}  // namespace

BACnetAbstractSyntaxType::BACnetAbstractSyntaxType() = default;
BACnetAbstractSyntaxType::BACnetAbstractSyntaxType(BACnetAbstractSyntaxType&&) noexcept = default;
BACnetAbstractSyntaxType& BACnetAbstractSyntaxType::operator=(BACnetAbstractSyntaxType&&) noexcept = default;
BACnetAbstractSyntaxType::~BACnetAbstractSyntaxType() = default;

BACnetAbstractSyntaxType::BACnetAbstractSyntaxType(std::unique_ptr<BACnetObjectBase> value) {
  InsertObjectAndTakeControl(std::move(value));
}

BACnetAbstractSyntaxType::BACnetAbstractSyntaxType(const BACnetAbstractSyntaxType& other) : Cloneable() {
  *this = other;
}

BACnetAbstractSyntaxType& BACnetAbstractSyntaxType::operator=(const BACnetAbstractSyntaxType& other) {
  // Reset would otherwise empty the source before it is copied.
  if (this == &other) return *this;
  Reset();
  for (const auto& value : other.values_) {
    if (InsertObjectAndTakeControl(value->Clone())) continue;
    Log().Error("BACnetAbstractSyntaxType::operator= - failed to clone a child object (out of memory)");
    // A failed copy ends up empty rather than holding only the first few values.
    Reset();
    return *this;
  }
  // Comes after the loop because each insertion calls SetValid(true); the base state of the source
  // must have the last word.
  BACnetObjectBase::operator=(other);
  encoded_ = other.encoded_;
  // The buffer's assignment reports no failure, so a shortfall shows only in the length.
  if (encoded_.GetLength() != other.encoded_.GetLength()) {
    Log().Error("BACnetAbstractSyntaxType::operator= - failed to copy the encoded bytes (out of memory)");
    Reset();
  }
  return *this;
}

size_t BACnetAbstractSyntaxType::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return AbortOutOfSpace(error);
  if (!IsValid()) return Abort(error, AbortReason::other, "this object is invalid");

  // Held octets go out verbatim and values_ is not consulted.
  if (!encoded_.IsEmpty()) {
    if (encoded_.GetLength() > output.size()) {
      return Abort(error, AbortReason::segmentationNotSupported,
                   "Not enough space to copy encoded buffer, memoryBufferLength=[%zu], maxBufferLength=[%zu]",
                   encoded_.GetLength(), output.size());
    }
    const Octets octets = encoded_.GetOctets();
    std::copy(octets.begin(), octets.end(), output.begin());
    return encoded_.GetLength();
  }

  size_t used = 0;
  for (size_t index = 0; index < values_.size(); ++index) {
    const BACnetObjectBase& value = *values_[index];
    const MutableOctets rest = output.subspan(used);
    const size_t length =
        IsBracketed(value) ? value.EncodeWithContext(rest, error, GetBracketNumber(value)) : value.Encode(rest, error);
    // A setpoint reference that names nothing is the one value without octets.
    if (length == 0 && (value.GetDatatype() != Datatype::setpointReference || error.IsSet())) {
      // The number in the line is the element's index in values_, not an octet position. A reason
      // recorded by the element itself is kept.
      return AbortUnlessSet(error, AbortReason::other, "Error encoding object at offset=[%zu]", index);
    }
    used += length;
  }
  return used;
}

size_t BACnetAbstractSyntaxType::GetMinimumMemoryCount() const {
  if (values_.empty()) return encoded_.GetLength();
  size_t count = 0;
  for (const auto& value : values_) {
    count += value->GetMinimumMemoryCount();
    // The closing tag is as long as the opening one. Context tag 3 needs one octet each and adds
    // 2; context tag 20 needs two each and adds 4.
    if (IsBracketed(*value)) count += 2 * BACnetTag::Opening(GetBracketNumber(*value)).GetEncodedLength();
  }
  return count;
}

bool BACnetAbstractSyntaxType::IsEqual(const BACnetObjectBase& other) const {
  const auto* container = dynamic_cast<const BACnetAbstractSyntaxType*>(&other);
  if (!container) return false;
  const Octets mine = encoded_.GetOctets();
  const Octets theirs = container->encoded_.GetOctets();
  // Two decoded containers are compared value by value. If just one holds octets, the other is
  // encoded and compared with them; if both do, the octets alone decide.
  if (mine.empty() && theirs.empty()) return std::ranges::equal(values_, container->values_, AreElementsEqual);
  if (mine.empty()) return EncodesTo(theirs);
  return theirs.empty() ? container->EncodesTo(mine) : std::ranges::equal(mine, theirs);
}

// A value whose encoding is longer than the octets fails to encode into their room; that failure is the answer false,
// and no error, so it writes no line.
bool BACnetAbstractSyntaxType::EncodesTo(Octets octets) const {
  std::vector<uint8_t> encoding;
  // The buffer has exactly the room of the octets to match. Running out of memory answers false,
  // like a mismatch.
  if (values_.empty() || !TryAllocate([&] { encoding.resize(octets.size()); })) return false;
  const UnwrittenLogLines trial;
  BACnetStackErrorContainer scratch;
  // The length is checked too, because a shorter encoding leaves the zeros from resize at the
  // buffer's end: 3 octets written against 5 expected is unequal whatever follows.
  return Encode(encoding, scratch) == octets.size() && std::ranges::equal(encoding, octets);
}

bool BACnetAbstractSyntaxType::IsValid() const {
  // With no decoded values the second test passes trivially, so for octets alone the base flag
  // decides.
  return BACnetObjectBase::IsValid() &&
         std::ranges::all_of(values_, [](const auto& value) { return value->IsValid(); });
}

void BACnetAbstractSyntaxType::Reset() {
  BACnetObjectBase::Reset();
  // Destroys the values, so pointers obtained earlier from the getters dangle.
  values_.clear();
  encoded_.Clear();
}

bool BACnetAbstractSyntaxType::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    for (const auto& value : values_) {
      if (!elements.AddElement(*value, "")) return false;
    }
    return true;
  });
}

bool BACnetAbstractSyntaxType::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    if (GetContextTagNumber() == kNoContextTag) return false;
    added["context"] = std::to_string(GetContextTagNumber());
    return true;
  });
}

Datatype BACnetAbstractSyntaxType::GetDatatypeAt(size_t index) const {
  return index < values_.size() ? values_[index]->GetDatatype() : Datatype::none;
}

// Replaces a priority value by its chosen arm, so that callers find the value inside without
// knowing of the wrapper.
const BACnetObjectBase* BACnetAbstractSyntaxType::LookThrough(size_t index) const {
  if (GetDatatypeAt(index) != Datatype::priorityValue) return At(index);
  const auto* priorityValue = dynamic_cast<const BACnetChoice*>(At(index));
  return priorityValue ? priorityValue->GetArm() : nullptr;
}

// The type is compared after looking through: for a priority value holding a REAL, asking for REAL
// finds it, while asking for priorityValue gives null.
const BACnetObjectBase* BACnetAbstractSyntaxType::GetObjectByDatatype(Datatype datatype, size_t index) const {
  const BACnetObjectBase* value = LookThrough(index);
  return value && value->GetDatatype() == datatype ? value : nullptr;
}

// `decoded` is storage lent by the caller. The result points into this container or into
// `*decoded`, and lives only as long as that one is unchanged.
const BACnetObjectBase* BACnetAbstractSyntaxType::GetObjectByDatatypeOrDecodeEncoded(
    Datatype datatype, BACnetAbstractSyntaxType* decoded) const {
  if (const BACnetObjectBase* value = GetObjectByDatatype(datatype)) return value;
  if (!decoded || !IsPrimitive(datatype) || encoded_.IsEmpty()) return nullptr;

  std::unique_ptr<BACnetPrimitiveBase> primitive;
  // Any successful decode will do here, even if octets follow the primitive;
  // DecodeEncodedSinglePrimitive is stricter.
  if (DecodePrimitive(datatype, encoded_.GetOctets(), primitive) == 0) return nullptr;
  *decoded = BACnetAbstractSyntaxType(std::move(primitive));
  return decoded->GetObjectAt(0);
}

// Answers `value` itself, null included, whenever it cannot be turned into a single primitive, so
// the caller can use the result either way.
const BACnetAbstractSyntaxType* BACnetAbstractSyntaxType::DecodeEncodedSinglePrimitive(
    const BACnetAbstractSyntaxType* value, BACnetAbstractSyntaxType& decoded) {
  if (!value || !value->values_.empty()) return value;
  const Octets octets = value->encoded_.GetOctets();
  BACnetTag tag;
  // Only an application tag number tells the datatype; the meaning of a context tag depends on
  // where it stands.
  if (tag.Decode(octets, false) == 0 || tag.IsContextSpecific()) return value;
  const Datatype datatype{tag.GetTagNumber()};

  std::unique_ptr<BACnetPrimitiveBase> primitive;
  // All octets must be used up, so two primitives in a row stay encoded.
  if (!IsPrimitive(datatype) || DecodePrimitive(datatype, octets, primitive) != octets.size()) return value;
  // This appends, so `decoded` should be empty on entry for the result to hold one value.
  return decoded.InsertObjectAndTakeControl(std::move(primitive)) ? &decoded : value;
}

std::optional<double> BACnetAbstractSyntaxType::GetNumericValue() const {
  if (const auto* real = GetAs<BACnetPrimitiveREAL>()) return real->GetValue();
  if (const auto* doubleReal = GetAs<BACnetPrimitiveDOUBLE>()) return doubleReal->GetValue();
  if (const auto* integer = GetAs<BACnetPrimitiveINT>()) return integer->GetValue();
  const auto* primitive = GetAs<BACnetPrimitiveBase>();
  // The remaining primitives are asked for an unsigned number, which is why the signed and
  // floating types come first. Above 2^53 the double may be rounded.
  if (uint64_t number = 0; primitive && primitive->GetValueAsUInt64(number)) return static_cast<double>(number);
  return std::nullopt;
}

bool BACnetAbstractSyntaxType::InsertObjectAndTakeControl(std::unique_ptr<BACnetObjectBase>&& value) {
  if (!value || !TryAllocate([&] { values_.push_back(std::move(value)); })) return false;
  // Marks the container as filled even if the new value is invalid; IsValid checks each value
  // itself.
  SetValid(true);
  return true;
}

// Unlike InsertObjectAndTakeControl, this logs and refuses an invalid value, which is destroyed on
// return.
bool BACnetAbstractSyntaxType::InsertInRangeValueOrRefuse(std::unique_ptr<BACnetObjectBase> value,
                                                          const char* typeName) {
  const LogSite site = LogSite::As("InsertInRangeValueOrRefuse");
  if (!value) return site.Error("Out of memory when creating the %s value", typeName);
  if (!value->IsValid()) return site.Error("The %s value has a field out of range", typeName);
  return InsertObjectAndTakeControl(std::move(value));
}

// Only the encoding is kept; the object is destroyed on return, whether or not the insertion
// succeeded.
bool BACnetAbstractSyntaxType::InsertEncodedObjectAndCleanUpMemory(std::unique_ptr<BACnetObjectBase> value) {
  if (!value) return Log().Error("Object does not exist");
  return InsertEncodedObject(*value);
}

// A step of InsertEncodedObjectAndCleanUpMemory, whose name its line carries.
bool BACnetAbstractSyntaxType::InsertEncodedObject(const BACnetObjectBase& value) {
  if (!encoded_.Insert(value)) {
    return Log()
        .Named("QVRBACnetStack::BACnetAbstractSyntaxType::InsertEncodedObjectAndCleanUpMemory")
        .Error("Failed to insert encoded object");
  }
  SetValid(true);
  return true;
}

bool BACnetAbstractSyntaxType::KeepObjectRange(size_t start, size_t count) {
  // Subtracting, after `start` is known to fit, avoids overflow in start + count. With 5 values
  // and start 2, `count` may be at most 3.
  if (start > values_.size() || count > values_.size() - start) {
    return Log().Error("KeepObjectRange: range [%zu, +%zu) is outside the %zu objects held", start, count,
                       values_.size());
  }
  // The tail goes first, while `start` still counts from the old beginning: of 5 values, start 1
  // and count 2 cut to 3, then drop the first, leaving old indices 1 and 2.
  values_.resize(start + count);
  values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

}  // namespace QVRBACnetStack
