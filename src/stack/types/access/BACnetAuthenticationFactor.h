#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/AccessEnums.h"

namespace QVRBACnetStack {

// What a credential presents to a reader: the octets of a card number, PIN or the like, and how to read them.
class BACnetAuthenticationFactor : public Constructed<BACnetAuthenticationFactor> {
 public:
  static const Schema kSchema;

  BACnetAuthenticationFactor() = default;
  // Invalid when the value is refused.
  BACnetAuthenticationFactor(AuthenticationFactorType formatType, uint32_t formatClass, Octets value);
  // A copy whose octets could not be held is invalid.
  BACnetAuthenticationFactor(const BACnetAuthenticationFactor& other);
  BACnetAuthenticationFactor& operator=(const BACnetAuthenticationFactor& other);
  BACnetAuthenticationFactor(BACnetAuthenticationFactor&&) noexcept = default;
  BACnetAuthenticationFactor& operator=(BACnetAuthenticationFactor&&) noexcept = default;

  // The factor is valid once all three are set. Only Decode limits the format type.
  bool SetFormatType(AuthenticationFactorType formatType);
  bool SetFormatClass(uint32_t formatClass);
  bool SetValue(Octets value);

  AuthenticationFactorType GetFormatType() const { return formatType_.Get(); }
  uint32_t GetFormatClass() const { return formatClass_.GetValue(); }
  Octets GetValue() const { return value_.GetValue(); }
  size_t GetValueLength() const { return value_.GetLength(); }

 private:
  BACnetAuthenticationFactorType formatType_;
  BACnetPrimitiveUINT formatClass_;
  BACnetPrimitiveOctSTRING value_;
};

}  // namespace QVRBACnetStack
