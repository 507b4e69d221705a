#pragma once

#include <compare>
#include <cstdint>

#include "stack/encoding/ObjectType.h"

namespace QVRBACnetStack {

// An object identifier as a plain number (clause 20.2.14): | object type (10 bits) | instance (22 bits) |
class BACnetObjectIdentifier {
 public:
  static constexpr uint32_t kMaxObjectType = 1023;
  // Reserved: no object has it. It stands for no instance or for any, depending on the operation.
  static constexpr uint32_t kNoInstance = 4194303;
  static constexpr uint32_t kMaxInstance = kNoInstance - 1;

  constexpr BACnetObjectIdentifier() = default;
  constexpr BACnetObjectIdentifier(ObjectType type, uint32_t instance) { Set(type, instance); }
  static constexpr BACnetObjectIdentifier FromRaw(uint32_t packed) {
    BACnetObjectIdentifier identifier;
    identifier.SetRaw(packed);
    return identifier;
  }

  // Whether both fit their fields; a caller that packs one from a type and an instance refuses them otherwise.
  static constexpr bool Fits(ObjectType type, uint32_t instance) {
    return static_cast<uint32_t>(type) <= kMaxObjectType && instance <= kNoInstance;
  }

  constexpr void Clear() { packed_ = 0; }
  constexpr void SetRaw(uint32_t packed) { packed_ = packed; }
  // Bits that do not fit their field are dropped.
  constexpr void Set(ObjectType type, uint32_t instance) {
    packed_ = static_cast<uint32_t>(type) << kInstanceBits | (instance & kInstanceMask);
  }

  constexpr uint32_t GetRaw() const { return packed_; }
  constexpr ObjectType GetObjectType() const { return static_cast<ObjectType>(packed_ >> kInstanceBits); }
  constexpr uint32_t GetInstance() const { return packed_ & kInstanceMask; }

  constexpr auto operator<=>(const BACnetObjectIdentifier&) const = default;

 private:
  static constexpr unsigned kInstanceBits = 22;
  static constexpr uint32_t kInstanceMask = (1u << kInstanceBits) - 1;

  uint32_t packed_ = 0;
};

}  // namespace QVRBACnetStack
