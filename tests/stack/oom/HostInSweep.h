// The host's side of a trial, which is no part of what the sweep fails.

#pragma once

#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// Makes each of the host's callbacks run with every allocation succeeding.
void RunInHost(BACnetStackCallbacks& callbacks);

}  // namespace QVRBACnetStack::OutOfMemorySweep
