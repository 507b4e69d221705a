/*
 * Declares the 64-bit unsigned primitive, the wider counterpart of BACnetPrimitiveUINT with the
 * same set of operations.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// Unsigned of up to 64 bits (clause 20.2.4). It equals a BACnetPrimitiveUINT of the same number.
class BACnetPrimitiveUINT64 : public Cloneable<BACnetPrimitiveUINT64, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveUINT64();
  explicit BACnetPrimitiveUINT64(uint64_t value);

  bool SetValue(uint64_t value);
  uint64_t GetValue() const { return value_; }
  // Always succeeds, as the number already has the full width. This is what lets a
  // BACnetPrimitiveUINT compare itself with this class.
  bool GetValueAsUInt64(uint64_t& value) const override;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "Unsigned64"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  uint64_t value_ = 0;
};

}  // namespace QVRBACnetStack
