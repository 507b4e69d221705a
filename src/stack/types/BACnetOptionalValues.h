// The choices between NULL, which stands for no value, and a value of one type.

#pragma once

#include <optional>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/AccessEnums.h"
#include "stack/enums/LightingEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetDateTimePattern.h"

namespace QVRBACnetStack {

// What a caller can ask of any of them.
class BACnetOptionalBase : public BACnetConstructed {
 public:
  bool IsNull() const { return null_.has_value(); }
  bool IsValue() const { return GetValue().IsValid(); }
  // Invalid unless IsValue.
  virtual const BACnetObjectBase& GetValue() const = 0;

 protected:
  void ForgetNull() { null_.reset(); }

 private:
  friend struct OptionalArms;

  std::optional<BACnetPrimitiveNULL> null_;
};

template <class T>
class BACnetOptionalOf : public BACnetOptionalBase {
 public:
  BACnetOptionalOf() = default;
  // A value that memory cannot copy leaves the copy invalid, holding neither arm.
  BACnetOptionalOf(const BACnetOptionalOf& other) : BACnetOptionalBase(other) { CopyValue(other); }
  BACnetOptionalOf& operator=(const BACnetOptionalOf& other) {
    if (this == &other) return *this;
    BACnetOptionalBase::operator=(other);
    CopyValue(other);
    return *this;
  }
  BACnetOptionalOf(BACnetOptionalOf&&) noexcept = default;
  BACnetOptionalOf& operator=(BACnetOptionalOf&&) noexcept = default;
  ~BACnetOptionalOf() override = default;

  const T& GetValue() const override { return value_; }

 private:
  friend struct OptionalArms;

  // Called while a copy is being made, when no override can be called yet.
  void CopyValue(const BACnetOptionalOf& other) {
    if (TryAllocate([&] { value_ = other.value_; })) return;
    value_.Reset();
    ForgetNull();
    SetValid(false);
    Log().Named("QVRBACnetStack::BACnetOptionalBase::operator =").Error("Out of memory");
  }

  T value_;
};

template <class Derived, class T>
using BACnetOptional = Constructed<Derived, BACnetOptionalOf<T>>;

class BACnetOptionalUnsigned : public BACnetOptional<BACnetOptionalUnsigned, BACnetPrimitiveUINT> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalCharacterString : public BACnetOptional<BACnetOptionalCharacterString, BACnetPrimitiveCharSTRING> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalReal : public BACnetOptional<BACnetOptionalReal, BACnetPrimitiveREAL> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalDouble : public BACnetOptional<BACnetOptionalDouble, BACnetPrimitiveDOUBLE> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalInteger : public BACnetOptional<BACnetOptionalInteger, BACnetPrimitiveINT> {
 public:
  static const Schema kSchema;
};

// The date is specific or wholly unspecified.
class BACnetOptionalDate : public BACnetOptional<BACnetOptionalDate, BACnetPrimitiveDATE> {
 public:
  static const Schema kSchema;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
};

class BACnetOptionalDatePattern : public BACnetOptional<BACnetOptionalDatePattern, BACnetPrimitiveDATE> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalTimePattern : public BACnetOptional<BACnetOptionalTimePattern, BACnetPrimitiveTIME> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalBinaryPV : public BACnetOptional<BACnetOptionalBinaryPV, BACnetBinaryPV> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalBinaryLightingPV : public BACnetOptional<BACnetOptionalBinaryLightingPV, BACnetBinaryLightingPV> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalDoorValue : public BACnetOptional<BACnetOptionalDoorValue, BACnetDoorValue> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalBitString : public BACnetOptional<BACnetOptionalBitString, BACnetPrimitiveBitSTRING> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalOctetString : public BACnetOptional<BACnetOptionalOctetString, BACnetPrimitiveOctSTRING> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalPriorityFilter
    : public BACnetOptional<BACnetOptionalPriorityFilter, BACnetPriorityFilterBitString> {
 public:
  static const Schema kSchema;
};

class BACnetOptionalAny : public BACnetOptional<BACnetOptionalAny, BACnetAbstractSyntaxType> {
 public:
  static const Schema kSchema;

  BACnetOptionalAny() = default;
  // A value that cannot be copied leaves the copy invalid.
  BACnetOptionalAny(const BACnetOptionalAny& other);
  BACnetOptionalAny& operator=(const BACnetOptionalAny& other);
  BACnetOptionalAny(BACnetOptionalAny&&) noexcept = default;
  BACnetOptionalAny& operator=(BACnetOptionalAny&&) noexcept = default;
  ~BACnetOptionalAny() override = default;
};

// The date is specific or wholly unspecified.
class BACnetOptionalDateTime : public BACnetOptional<BACnetOptionalDateTime, BACnetDateTime> {
 public:
  static const Schema kSchema;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
};

class BACnetOptionalDateTimePattern : public BACnetOptional<BACnetOptionalDateTimePattern, BACnetDateTimePattern> {
 public:
  static const Schema kSchema;
};

}  // namespace QVRBACnetStack
