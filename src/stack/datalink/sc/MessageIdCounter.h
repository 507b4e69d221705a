#pragma once

#include <cstdint>

namespace QVRBACnetStack {

// Numbers the BVLC-SC messages that a data link originates. It skips 0, which in network parameters means "no ID".
class MessageIdCounter {
 public:
  uint16_t Next() {
    if (next_ == 0) next_ = 1;
    return next_++;
  }

  bool operator==(const MessageIdCounter&) const = default;

 private:
  uint16_t next_ = 1;
};

}  // namespace QVRBACnetStack
