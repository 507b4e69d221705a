#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "stack/encoding/EnumNames.h"
#include "stack/encoding/NamedEnum.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// The values that an enumeration accepts: from 0 up to a highest one. An enumeration that vendors cannot extend
// states its domain with a `DomainOf` overload; one without such an overload accepts every value.
class EnumDomain {
 public:
  template <typename Enum>
  constexpr EnumDomain(Enum highest, const char* refusal, LogSite site = {})
      : highest_(static_cast<uint32_t>(highest)), refusal_(refusal), site_(site) {}

  // Whether the value is inside. A refusal is logged in the name of the enumeration's class.
  bool Admits(uint32_t value, const char* typeName) const;

 private:
  uint32_t highest_;
  const char* refusal_;
  LogSite site_;
};

// The encodable value of an enumeration declared with BACNET_NAMED_ENUM: an ENUMERATED that knows its names and its
// domain, and is read and set with the named constants. A class that derives from it passes itself as `Derived`.
template <typename Enum, typename Derived = void>
class BACnetEnumeration : public BACnetPrimitiveENUM {
 public:
  BACnetEnumeration() = default;
  // A valid value. The domain is not checked.
  explicit BACnetEnumeration(Enum value) : BACnetPrimitiveENUM(value) {}

  Enum Get() const { return static_cast<Enum>(GetValue()); }
  bool SetValue(Enum value) { return SetValue(static_cast<uint32_t>(value)); }

  bool SetValue(uint32_t value) override {
    if constexpr (requires { DomainOf(Enum{}); }) {
      if (!DomainOf(Enum{}).Admits(value, EnumTypeName(Enum{}))) return false;
    }
    return BACnetPrimitiveENUM::SetValue(value);
  }

  const EnumNameMap& GetNameMap() const override { return NameMapOf(Enum{}); }
  std::string GetTypeName() const override {
    return RenderedText([&]() -> std::string { return EnumTypeName(Enum{}); });
  }

  std::unique_ptr<BACnetObjectBase> Clone() const override {
    using Self = std::conditional_t<std::is_void_v<Derived>, BACnetEnumeration, Derived>;
    return TryMake<Self>(static_cast<const Self&>(*this));
  }
};

}  // namespace QVRBACnetStack
