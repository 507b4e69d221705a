#pragma once

#include "stack/types/addressing/BACnetAddressBinding.h"

namespace QVRBACnetStack {

// What identifies a subordinate's binding.
struct Subordinate {
  // The binding has a MAC.
  static Subordinate Of(const BACnetAddressBinding& binding) {
    return {binding.GetDeviceIdentifier().GetInstance(), binding.GetDeviceAddress().GetMacAddress().front()};
  }
  Octets GetMacOctets() const { return {&mac, 1}; }
  bool operator==(const Subordinate&) const = default;

  uint32_t deviceInstance = 0;
  uint8_t mac = 0;
};

}  // namespace QVRBACnetStack
