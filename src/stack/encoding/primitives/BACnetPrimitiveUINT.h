/*
 * Declares the 32-bit unsigned primitive, whose content length follows from the number held.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// Unsigned of up to 32 bits (clause 20.2.4), in the fewest octets.
class BACnetPrimitiveUINT : public Cloneable<BACnetPrimitiveUINT, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveUINT();
  explicit BACnetPrimitiveUINT(uint32_t value);

  bool SetValue(uint32_t value);
  uint32_t GetValue() const { return value_; }
  // Widens the number and always returns true. The IsEqual of either unsigned class uses it to
  // read the other's number without knowing its type.
  bool GetValueAsUInt64(uint64_t& value) const override;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "UnsignedInteger"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  uint32_t value_ = 0;
};

}  // namespace QVRBACnetStack
