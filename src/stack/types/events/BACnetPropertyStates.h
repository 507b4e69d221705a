#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"

namespace QVRBACnetStack {

// One discrete value (a boolean, a number, or a value of one of some sixty enumerations) under the context tag that
// names its kind. The choices 258 and 259 fit no tag: they travel in [63] as choice * 100000 + value (clause 21).
class BACnetPropertyStates : public Cloneable<BACnetPropertyStates> {
 public:
  // The choices that hold no enumeration.
  static constexpr uint32_t kBooleanValue = 0;
  static constexpr uint32_t kUnsignedValue = 11;
  static constexpr uint32_t kIntegerValue = 41;
  static constexpr uint32_t kExtendedValue = 63;

  BACnetPropertyStates() = default;
  // When memory runs out the copy is empty and invalid.
  BACnetPropertyStates(const BACnetPropertyStates& other);
  BACnetPropertyStates& operator=(const BACnetPropertyStates& other);

  // An empty value of the choice's enumeration; null for a choice that holds none, or when memory runs out.
  static std::unique_ptr<BACnetPrimitiveENUM> CreateEnumeratedPropertyState(uint32_t choice);

  // A refusal leaves the value empty.
  bool SetBooleanValue(bool value);
  bool SetUnsignedIntegerValue(uint32_t value);
  bool SetEnumeratedValue(uint32_t choice, uint32_t value);

  // 0 and null while empty.
  uint32_t GetChoiceNumber() const { return choice_; }
  const BACnetPrimitiveBase* GetPropertyState() const { return propertyState_.get(); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  Datatype GetDatatype() const override { return Datatype::propertyStates; }
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "PropertyStates"; }
  bool GetElements(RenderElementList& elements) const override;

 private:
  bool Hold(uint32_t choice, std::unique_ptr<BACnetPrimitiveBase> value);
  void UnpackExtendedValue();

  uint32_t choice_ = 0;
  std::unique_ptr<BACnetPrimitiveBase> propertyState_;
};

}  // namespace QVRBACnetStack
