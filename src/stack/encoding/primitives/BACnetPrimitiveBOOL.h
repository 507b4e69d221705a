#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// BOOLEAN (clause 20.2.3): the value lies in an application tag itself, and in one octet behind a context tag.
class BACnetPrimitiveBOOL final : public Cloneable<BACnetPrimitiveBOOL, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveBOOL();
  explicit BACnetPrimitiveBOOL(bool value);

  bool SetValue(bool value);
  bool GetValue() const { return value_; }
  void SetContextTagNumber(uint16_t tagNumber) override;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "Boolean"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  bool value_ = false;
};

}  // namespace QVRBACnetStack
