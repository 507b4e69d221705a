/*
 * Declares an octet string that owns its content in a vector.
 */
#pragma once

#include <vector>

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// OCTET STRING (clause 20.2.8) of at most kMaxBufferLength octets.
class BACnetPrimitiveOctSTRING : public Cloneable<BACnetPrimitiveOctSTRING, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveOctSTRING();
  explicit BACnetPrimitiveOctSTRING(Octets value);

  bool SetValue(Octets value);
  // This is a view into the stored octets, not a copy. Do not keep it across SetValue, Decode,
  // Reset or the end of this object.
  Octets GetValue() const { return value_; }
  size_t GetLength() const { return value_.size(); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "OctetString"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  // Copies the octets in and returns false when memory runs out. It does not mark the object as
  // set; that is left to SetValue and Decode.
  bool Store(Octets value);

  std::vector<uint8_t> value_;
};

}  // namespace QVRBACnetStack
