#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// Double (clause 20.2.7): an IEEE-754 double. Two values are equal when their bits are.
class BACnetPrimitiveDOUBLE : public Cloneable<BACnetPrimitiveDOUBLE, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveDOUBLE();
  explicit BACnetPrimitiveDOUBLE(double value);

  bool SetValue(double value);
  double GetValue() const { return value_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "Double"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  double value_ = 0;
};

}  // namespace QVRBACnetStack
