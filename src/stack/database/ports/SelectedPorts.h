#pragma once

#include <span>

#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {

// A port that takes part in an activation. The host's callbacks do not call back into the stack, so it stays.
struct SelectedPort {
  uint32_t instance;
  BACnetStackNetworkPortBase& state;
};

// In instance order.
using SelectedPorts = std::span<const SelectedPort>;

}  // namespace QVRBACnetStack
