#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// INTEGER of up to 32 bits (clause 20.2.5): two's complement in the fewest octets.
class BACnetPrimitiveINT : public Cloneable<BACnetPrimitiveINT, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveINT();
  explicit BACnetPrimitiveINT(int32_t value);

  bool SetValue(int32_t value);
  int32_t GetValue() const { return value_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "SignedInteger"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  int32_t value_ = 0;
};

}  // namespace QVRBACnetStack
