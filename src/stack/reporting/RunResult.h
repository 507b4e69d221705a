#pragma once

#include <cstdint>

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// What came of running a fault algorithm, an event algorithm, or the evaluation that runs both.
enum class RunResult : uint8_t {
  nothing = 0,
  failed = 1,
  toOffnormal = 2,
  toFault = 3,
  toNormal = 4,
  faultToNormal = 5,
  // The condition holds but the transition is not due yet. An algorithm may tell its delays apart by 6 to 10 and 12.
  timeDelay = 6,
  normalToNormal = 11,  // an event that does not leave NORMAL
};

constexpr bool IsTimeDelayResult(RunResult result) {
  constexpr RunResult kLastTimeDelay{12};
  return result >= RunResult::timeDelay && result <= kLastTimeDelay && result != RunResult::normalToNormal;
}

// Whether a notification is to be sent.
constexpr bool IsTransitionResult(RunResult result) {
  return (result >= RunResult::toOffnormal && result <= RunResult::faultToNormal) ||
         result == RunResult::normalToNormal;
}

// Logs why, under the caller's name.
inline RunResult FailRun(const char* reason, const LogSite& site = {}) {
  site.Error("%s", reason);
  return RunResult::failed;
}

}  // namespace QVRBACnetStack
