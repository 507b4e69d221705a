/*
 * Decides before each wait of the main loop whether to skip the sleep, from the time between
 * frames and the time already spent in vain this second.
 */
#include "hub/app/QuickLook.h"

#include <utility>

bool QuickLook::BeforeWait(Clock::time_point now, bool framesMoved) {
  // A look that found nothing was time spent on nothing.
  if (std::exchange(looked_, false) && !framesMoved) lookedThisSecond_ += now - lastCall_;
  // Must follow the charge above, which measures from the previous call.
  lastCall_ = now;
  if (now - secondStart_ >= std::chrono::seconds(1)) {
    secondStart_ = now;
    lookedThisSecond_ = {};
  }
  if (framesMoved) {
    framesCloseTogether_ = now - lastFrames_ < kFramesCloseTogether;
    lastFrames_ = now;
  }
  looked_ = framesCloseTogether_ && now - lastFrames_ < kAfterFrames && lookedThisSecond_ < kMostEachSecond;
  return looked_;
}
