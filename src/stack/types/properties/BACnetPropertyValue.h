#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// A property with its value, as writes, object creation and COV notifications list them.
//
// Three faults do not fail a decode, so that the rest of the request can be read and the answer can name the property:
// a priority outside 1 to 16, and the two that the flags below report. Each leaves the value invalid.
class BACnetPropertyValue : public Constructed<BACnetPropertyValue> {
 public:
  static const Schema kSchema;

  BACnetPropertyValue() = default;
  // A value that memory cannot hold leaves the copy reset and invalid.
  BACnetPropertyValue(const BACnetPropertyValue& other) : Constructed() { *this = other; }
  BACnetPropertyValue& operator=(const BACnetPropertyValue& other);
  BACnetPropertyValue(BACnetPropertyValue&&) = default;
  BACnetPropertyValue& operator=(BACnetPropertyValue&&) = default;
  BACnetPropertyValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                      std::optional<uint32_t> arrayIndex = {}, std::optional<uint8_t> priority = {});

  // Refuses a null value, a value that is not valid and a priority outside 1 to 16, and is then invalid.
  bool SetPropertyValue(PropertyId property, std::unique_ptr<BACnetAbstractSyntaxType> value,
                        std::optional<uint32_t> arrayIndex = {}, std::optional<uint8_t> priority = {});
  // These two leave the validity as it is.
  bool SetValue(std::unique_ptr<BACnetAbstractSyntaxType> value);
  bool SetPropertyIdentifier(PropertyId property);

  PropertyId GetPropertyIdentifier() const { return propertyIdentifier_.Get(); }
  bool HasPropertyArrayIndex() const { return propertyArrayIndex_.IsValid(); }
  std::optional<uint32_t> GetPropertyArrayIndex() const { return ValueIfPresent(propertyArrayIndex_); }
  // Null when there is none.
  const BACnetAbstractSyntaxType* GetValue() const { return value_.get(); }
  bool HasPriority() const { return priority_.IsValid(); }
  std::optional<uint8_t> GetPriority() const { return ValueIfPresent(priority_); }

  // The property cannot take the value, which is held as its own tags describe it.
  bool IsValueOutOfRange() const { return valueOutOfRange_; }
  // The value holds a text in a reserved character set and was skipped: the container is empty.
  bool HasUnsupportedCharacterSet() const { return unsupportedCharacterSet_; }
  // A priority outside 1 to 16 was decoded. It is held as absent, and the value is invalid.
  bool HadPriorityOutOfRange() const { return priorityOutOfRange_; }

  // Reads the value by its own tags.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  // Reads the value as the datatype that the property has in such an object. Only this one sets the flags.
  size_t DecodeWithObjectType(Octets input, ObjectType objectType, BACnetStackErrorContainer& error);
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  // Null also when there is no value.
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  void Reset() override;

 private:
  size_t DecodeAs(std::optional<ObjectType> objectType, Octets input, BACnetStackErrorContainer& error,
                  const LogSite& site = {});
  bool ReadFields(std::optional<ObjectType> objectType, FieldReader& reader, const LogSite& site);
  bool ReadTypedValue(ObjectType objectType, FieldReader& reader, const LogSite& site);
  bool SkipUnsupportedText(FieldReader& reader, const LogSite& site);
  bool ReadOutOfRangeValue(FieldReader& reader, const LogSite& site);

  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  Owned<BACnetAbstractSyntaxType> value_;
  BACnetPrimitiveUINT priority_;
  bool valueOutOfRange_ = false;
  bool unsupportedCharacterSet_ = false;
  bool priorityOutOfRange_ = false;
};

}  // namespace QVRBACnetStack
