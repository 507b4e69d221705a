/*
 * Declares the single-precision primitive, whose content is four octets for any value. SetValue
 * and Decode fill the same float, and Reset returns it to zero together with the base state.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// REAL (clause 20.2.6): an IEEE-754 single. Two values are equal when their bits are.
class BACnetPrimitiveREAL : public Cloneable<BACnetPrimitiveREAL, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveREAL();
  explicit BACnetPrimitiveREAL(float value);

  bool SetValue(float value);
  float GetValue() const { return value_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  // Depends on the size of the type alone, so it gives the same answer before a value is set.
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "Real"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  float value_ = 0;
};

}  // namespace QVRBACnetStack
