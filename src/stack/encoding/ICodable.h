#pragma once

#include <cstddef>

#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/Octets.h"

namespace QVRBACnetStack {

// Something with a wire form. Both operations answer the octets used, or 0 with the reason in `error`.
// An encoder that runs out of room records the abort segmentation-not-supported.
class ICodable {
 public:
  virtual ~ICodable() = default;

  virtual size_t Decode(Octets input, BACnetStackErrorContainer& error) = 0;
  virtual size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const = 0;
};

}  // namespace QVRBACnetStack
