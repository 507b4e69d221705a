#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetStackMemoryBuffer.h"
#include "stack/encoding/Downcast.h"
#include "stack/encoding/ObjectType.h"
#include "stack/encoding/PropertyId.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

// A read-access specification or result. Typed decoding counts the properties that it lists against a message's budget.
class IReadAccessEntry {
 public:
  virtual size_t CountListedProperties() const = 0;

 protected:
  ~IReadAccessEntry() = default;
};

// A value of any type (ABSTRACT-SYNTAX.&Type): a sequence of values that it owns, or the octets of values that were
// inserted already encoded. Encoded octets hide held values, so a caller uses one form or the other.
// A held container with a context tag number stands for its values between that opening and closing tag.
//
// The operations that need the constructed types or the property table are defined in stack/types.
class BACnetAbstractSyntaxType : public Cloneable<BACnetAbstractSyntaxType> {
 public:
  static constexpr size_t kMaxElementsPerValue = 32500;

  BACnetAbstractSyntaxType();
  explicit BACnetAbstractSyntaxType(std::unique_ptr<BACnetObjectBase> value);
  // When memory runs out the copy is empty and invalid.
  BACnetAbstractSyntaxType(const BACnetAbstractSyntaxType& other);
  BACnetAbstractSyntaxType& operator=(const BACnetAbstractSyntaxType& other);
  BACnetAbstractSyntaxType(BACnetAbstractSyntaxType&&) noexcept;
  BACnetAbstractSyntaxType& operator=(BACnetAbstractSyntaxType&&) noexcept;
  ~BACnetAbstractSyntaxType() override;

  // A new, empty value of a datatype; for a code without a class, one that keeps its octets undecoded. Null when
  // memory runs out.
  static std::unique_ptr<BACnetObjectBase> ObjectFactory(Datatype datatype);

  // Both go by the tags alone, up to a closing tag or the end. The answer 0 with a valid container is an empty value.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t DecodeAtNestingDepth(Octets input, BACnetStackErrorContainer& error, uint8_t depth);
  // Both take the value with the opening and closing tags [tagNumber]: each element as `datatype`, or by its tags.
  size_t DecodeByDatatype(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber, ObjectType objectType,
                          PropertyId property, Datatype datatype);
  // After DecodeByDatatype failed as `typed` on a value's tags: the value as its own tags tell, when they are
  // well-formed, so that a write can answer a value of another datatype with an Error. Any other failure stays as it
  // was recorded.
  size_t DecodeByOwnTagsAfterTypedFailure(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                                          ObjectType objectType, PropertyId property, Datatype typed);
  // DecodeByDatatype, and after its failure DecodeByOwnTagsAfterTypedFailure. When the second decodes the value, the
  // lines of neither are written: the value is well-formed, and its refusal as another datatype is the caller's.
  size_t DecodeByDatatypeOrOwnTags(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                                   ObjectType objectType, PropertyId property, Datatype datatype);
  size_t DecodeProprietaryValue(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber);
  // Appends a primitive, a date-time or a date range, given as text.
  bool DecodeString(Datatype datatype, std::string_view text);

  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  Datatype GetDatatype() const override { return Datatype::abstractSyntaxType; }
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  // The flag, and every held value. SetValid(true) on an empty container makes an empty list or array.
  bool IsValid() const override;
  void Reset() override;
  std::string GetTypeName() const override {
    return RenderedText([&]() -> std::string { return "AbstractSyntaxType"; });
  }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

  size_t GetSize() const { return values_.size(); }
  // Null, or Datatype::none, beyond the end.
  const BACnetObjectBase* GetObjectAt(size_t index) const { return At(index); }
  BACnetObjectBase* GetObjectAt(size_t index) { return At(index); }
  Datatype GetDatatypeAt(size_t index) const;
  // The value at `index` if it is of that datatype or class. A priority value is looked through.
  const BACnetObjectBase* GetObjectByDatatype(Datatype datatype, size_t index = 0) const;
  template <class T>
  const T* GetAs(size_t index = 0) const {
    return Downcast<const T>(LookThrough(index));
  }
  // A copy of that value, or the value at `index` of the encoded octets read as that datatype. The container stays.
  std::unique_ptr<BACnetObjectBase> GetObjectByDatatypeAndTakeControl(Datatype datatype, size_t index = 0) const;
  // The first value; failing that, the encoded octets read as that primitive, which `decoded` then owns.
  const BACnetObjectBase* GetObjectByDatatypeOrDecodeEncoded(Datatype datatype,
                                                             BACnetAbstractSyntaxType* decoded) const;
  // `decoded`, holding the primitive, when `value` holds only the octets of one application-tagged primitive.
  // Otherwise `value` itself.
  static const BACnetAbstractSyntaxType* DecodeEncodedSinglePrimitive(const BACnetAbstractSyntaxType* value,
                                                                      BACnetAbstractSyntaxType& decoded);
  // The first value, if it is a REAL, Double, Unsigned or INTEGER.
  std::optional<double> GetNumericValue() const;
  const BACnetStackMemoryBuffer& GetEncodedBuffer() const { return encoded_; }
  BACnetStackMemoryBuffer& GetEncodedBuffer() { return encoded_; }
  // Whether a date or time anywhere in it was decoded leniently, with octets outside their ranges.
  bool HasOutOfRangeDateOrTime() const;

  // All of these append, and make the container valid. False for null, or when memory runs out; a value refused by
  // InsertObjectAndTakeControl stays the caller's.
  bool InsertObjectAndTakeControl(std::unique_ptr<BACnetObjectBase>&& value);
  // Refuses, with no change, a value that its arguments did not make valid, as when memory runs out for what it holds.
  template <class T, class... Arguments>
  bool Emplace(Arguments&&... arguments) {
    std::unique_ptr<BACnetObjectBase> value = TryMake<T>(std::forward<Arguments>(arguments)...);
    if (!value || (sizeof...(Arguments) > 0 && !value->IsValid())) return false;
    return InsertObjectAndTakeControl(std::move(value));
  }
  // Also refuses an invalid value; `typeName` is for the log.
  bool InsertInRangeValueOrRefuse(std::unique_ptr<BACnetObjectBase> value, const char* typeName);
  // These two append the value's encoding to the encoded octets.
  bool InsertEncodedObjectAndCleanUpMemory(std::unique_ptr<BACnetObjectBase> value);
  bool InsertEncodedObject(const BACnetObjectBase& value);

  // Deletes the values outside [start, start + count).
  bool KeepObjectRange(size_t start, size_t count);

 private:
  class GenericDecoder;
  class TypedDecoder;

  BACnetObjectBase* At(size_t index) const { return index < values_.size() ? values_[index].get() : nullptr; }
  const BACnetObjectBase* LookThrough(size_t index) const;
  std::unique_ptr<BACnetObjectBase> DecodeEncodedAt(Datatype datatype, size_t index) const;
  bool EncodesTo(Octets octets) const;

  std::vector<std::unique_ptr<BACnetObjectBase>> values_;
  BACnetStackMemoryBuffer encoded_;
};

}  // namespace QVRBACnetStack
