#pragma once

#include <cstdint>

namespace QVRBACnetStack {

// The priorities at which a commandable property is written (clause 19.2). The lower number wins.
inline constexpr uint8_t kHighestCommandPriority = 1;
inline constexpr uint8_t kLowestCommandPriority = 16;

constexpr bool IsCommandPriority(uint32_t priority) {
  return priority >= kHighestCommandPriority && priority <= kLowestCommandPriority;
}

}  // namespace QVRBACnetStack
