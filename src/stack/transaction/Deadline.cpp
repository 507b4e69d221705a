/*
 * Reads the host's clocks and sets timers from them.
 */
#include "stack/transaction/Deadline.h"

#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

Instant Instant::Now(const BACnetStackCallbacks& callbacks) {
  Instant now{.seconds = callbacks.Now()};
  if (callbacks.CallbackGetSystemTimeMilliseconds) now.milliseconds = callbacks.CallbackGetSystemTimeMilliseconds();
  return now;
}

Deadline::Deadline(Instant now, uint64_t milliseconds) : at_{DeadlineFromMilliseconds(now.seconds, milliseconds)} {
  // The rounded seconds stay as the fallback for an Instant without milliseconds: 1500 ms from 10
  // s gives 12 s.
  if (now.milliseconds) at_.milliseconds = *now.milliseconds + milliseconds;
}

}  // namespace QVRBACnetStack
