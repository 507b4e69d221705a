/*
 * Declares the primitive that carries an object identifier, with a fixed content of four octets.
 * Values enter through SetValue or Decode, and Reset clears both the base state and the
 * identifier. The accessors read type and instance out of the one stored value, so the two cannot
 * drift apart.
 */
#pragma once

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveBase.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

// BACnetObjectIdentifier (clause 20.2.14) as it travels inside encoded values: four octets.
class BACnetPrimitiveObjectIdentifier : public Cloneable<BACnetPrimitiveObjectIdentifier, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveObjectIdentifier();
  BACnetPrimitiveObjectIdentifier(ObjectType type, uint32_t instance);
  explicit BACnetPrimitiveObjectIdentifier(BACnetObjectIdentifier identifier);

  // A type or instance that does not fit its field resets the value.
  bool SetValue(ObjectType type, uint32_t instance);
  // Makes no range check of its own, unlike the overload above, which tests the pair before it
  // builds an identifier.
  bool SetValue(BACnetObjectIdentifier identifier);
  BACnetObjectIdentifier GetValue() const { return value_; }
  BACnetObjectIdentifier GetObjectIdentifier() const { return value_; }
  ObjectType GetObjectType() const { return value_.GetObjectType(); }
  uint32_t GetInstance() const { return value_.GetInstance(); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  // Measured for four octets of content, whether or not a value has been set.
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override {
    return RenderedText([&]() -> std::string { return "ObjectIdentifier"; });
  }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  BACnetObjectIdentifier value_;
};

}  // namespace QVRBACnetStack
