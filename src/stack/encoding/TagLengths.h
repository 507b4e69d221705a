#pragma once

#include <cstddef>

namespace QVRBACnetStack {

// The octets of an opening and a closing tag whose number is below 15.
inline constexpr size_t kBracketsLength = 2;

}  // namespace QVRBACnetStack
