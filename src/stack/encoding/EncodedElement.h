#pragma once

#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// The octets of the element that `input` starts with: one tagged value, or all from an opening tag through the closing
// tag that matches it. 0 when no whole element is there. The contents are not looked at.
size_t GetEncodedElementLength(Octets input);

}  // namespace QVRBACnetStack
