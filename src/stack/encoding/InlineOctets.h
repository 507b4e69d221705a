#pragma once

#include <algorithm>
#include <array>
#include <compare>

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// Up to `Capacity` octets held in place: a MAC address or a connection string. It never allocates.
template <size_t Capacity>
class InlineOctets {
 public:
  static constexpr size_t kCapacity = Capacity;
  static_assert(Capacity <= UINT8_MAX);

  // False, and no change, when the octets do not fit.
  constexpr bool Assign(Octets octets) {
    if (octets.size() > Capacity) return false;
    if (octets.data() != octets_.data()) std::copy(octets.begin(), octets.end(), octets_.begin());
    length_ = static_cast<uint8_t>(octets.size());
    return true;
  }
  constexpr void Clear() { length_ = 0; }

  constexpr Octets Get() const { return {octets_.data(), length_}; }
  constexpr size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }

  constexpr bool operator==(Octets other) const {
    return std::equal(octets_.begin(), octets_.begin() + length_, other.begin(), other.end());
  }
  constexpr bool operator==(const InlineOctets& other) const { return *this == other.Get(); }
  constexpr std::strong_ordering operator<=>(const InlineOctets& other) const {
    return std::lexicographical_compare_three_way(octets_.begin(), octets_.begin() + length_, other.octets_.begin(),
                                                  other.octets_.begin() + other.length_);
  }

 private:
  std::array<uint8_t, Capacity> octets_{};
  uint8_t length_ = 0;
};

}  // namespace QVRBACnetStack
