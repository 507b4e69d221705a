#pragma once

#include <type_traits>

#include "stack/encoding/EnumNames.h"
#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// ENUMERATED (clause 20.2.11), and the base of every enumeration class. A subclass adds its names, its type name, its
// Clone and, where the standard closes the set of values, a SetValue that refuses the others.
class BACnetPrimitiveENUM : public Cloneable<BACnetPrimitiveENUM, BACnetPrimitiveBase> {
 public:
  BACnetPrimitiveENUM();
  // The constructors apply no domain.
  explicit BACnetPrimitiveENUM(uint32_t value);
  template <class Enum>
  requires std::is_enum_v<Enum>
  explicit BACnetPrimitiveENUM(Enum value) : BACnetPrimitiveENUM(static_cast<uint32_t>(value)) {}
  BACnetPrimitiveENUM(const BACnetPrimitiveENUM&) = default;
  // Goes through SetValue: a value outside this object's domain leaves it invalid.
  BACnetPrimitiveENUM& operator=(const BACnetPrimitiveENUM& other);

  virtual bool SetValue(uint32_t value);
  uint32_t GetValue() const { return value_; }
  virtual const EnumNameMap& GetNameMap() const;

  // An empty value of the enumeration that a property holds; null when it holds none. Defined in stack/enums.
  static std::unique_ptr<BACnetPrimitiveENUM> EnumerationFactory(ObjectType objectType, PropertyId property);

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "Enumerated"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  uint32_t value_ = 0;
};

// The value's name, or "Unknown Enumeration Value (<value>)".
std::string GetEnumerationName(uint32_t value, const EnumNameMap& names);

}  // namespace QVRBACnetStack
