#pragma once

#include <algorithm>
#include <chrono>

/// Keeps a costly kind of work to a share of the main loop's time, however often it is asked for. Each run spends
/// credit, its cost, which comes back at one part for every `restPerWork` parts of time and is kept up to `burst`: a
/// run may start while there is some. Cheap runs now and then are never held back; an expensive one waits until what
/// the last one cost has come back.
class WorkPacer {
 public:
  using Clock = std::chrono::steady_clock;

  WorkPacer(int restPerWork, Clock::duration burst) : restPerWork_(restPerWork), burst_(burst), credit_(burst) {}

  bool MayStart(Clock::time_point now) const { return CreditAt(now) > Clock::duration::zero(); }
  // The cost is the processor time that the run used, so that a stall does not count against the next.
  void Ran(Clock::time_point end, Clock::duration cost) {
    credit_ = CreditAt(end) - cost;
    since_ = end;
  }

 private:
  Clock::duration CreditAt(Clock::time_point now) const {
    return now <= since_ ? credit_ : std::min(burst_, credit_ + (now - since_) / restPerWork_);
  }

  int restPerWork_;
  Clock::duration burst_;
  Clock::duration credit_;
  Clock::time_point since_{};
};
