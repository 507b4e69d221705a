// The fake host's own bookkeeping is no part of the stack: a sweep runs its callbacks with every allocation succeeding.

#pragma once

#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// Wraps each callback that the host has set, so that it runs with every allocation succeeding.
void RunInHost(BACnetStackCallbacks& callbacks);

}  // namespace QVRBACnetStack::OutOfMemorySweep
