#pragma once

#include <initializer_list>
#include <vector>

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// BIT STRING (clause 20.2.10): | unused bits in the last octet | bits, bit 0 the most significant of the first octet |
class BACnetPrimitiveBitSTRING : public Cloneable<BACnetPrimitiveBitSTRING, BACnetPrimitiveBase> {
 public:
  static constexpr size_t kMaxBitCount = kMaxBufferLength * 8;

  BACnetPrimitiveBitSTRING();
  explicit BACnetPrimitiveBitSTRING(const std::vector<bool>& bits);
  explicit BACnetPrimitiveBitSTRING(Octets octetPerBit);

  // A refusal leaves the value invalid, with its earlier bits.
  bool SetValue(const std::vector<bool>& bits);
  // Needs no vector, so that running out of memory is a refusal here too.
  bool SetValue(std::initializer_list<bool> bits);
  bool SetValue(Octets octetPerBit);
  // Takes the other's bits, tag and validity; with it a named bit string takes a plain one.
  bool SetBitString(const BACnetPrimitiveBitSTRING& other);

  const std::vector<bool>& GetValue() const { return bits_; }
  size_t GetBitCount() const { return bits_.size(); }
  // False beyond the last bit.
  bool GetBit(size_t index) const { return index < bits_.size() && bits_[index]; }
  bool TryGetBit(size_t index, bool& bit) const;
  // Writes 1 or 0 for each bit; false when they do not fit.
  bool GetBits(MutableOctets octetPerBit) const;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "BitString"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  template <class BitAt>
  bool Store(size_t count, BitAt bitAt, const LogSite& site = {});
  uint8_t CountUnusedBits() const;

  std::vector<bool> bits_;
};

}  // namespace QVRBACnetStack
