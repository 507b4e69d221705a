#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stack/encoding/Throttle.h"

namespace QVRBACnetStack {

// One place in the source that writes lines, as RepeatedLogLines keeps it.
struct LogLinePlace {
  static constexpr std::chrono::seconds kPeriod{60};

  const char* file = nullptr;  // null while the entry is free
  unsigned line = 0;
  Throttle throttle{kPeriod};
  std::string lead;  // what the place's last line in full began with, up to its message
};

// Lines that come again and again from one place in the source: the first is written in full, and then, once a minute
// while they go on, how many more came. So no flood of bad messages, from one peer or from many, can push the rest of
// the log out. Deciding is a look-up in a table made once: a line held back is neither formatted nor stored.
class RepeatedLogLines {
 public:
  using TimePoint = Throttle::TimePoint;
  using Writer = void (*)(const char* text);
  using Place = LogLinePlace;
  // Lines from further places share one count.
  static constexpr size_t kPlaces = 1024;

  explicit RepeatedLogLines(Writer write) : write_(write), places_(kPlaces + 1) {}

  // The place, when its line is to be written in full; null when it is held back. A count of the place's lines that
  // is still due is written first.
  Place* Admit(const char* file, unsigned line, TimePoint now);
  static void KeepLead(Place& place, std::string_view lead);
  // The place's line was not written after all, so the next one is.
  static void Forget(Place& place) { place.throttle.Reset(); }

  void WriteCountsDue(TimePoint now);
  bool IsHoldingBack() const { return holding_.load(std::memory_order_relaxed) != 0; }

 private:
  Place& Find(const char* file, unsigned line);
  void WriteCount(const Place& place, uint64_t count) const;

  Writer write_;
  std::vector<Place> places_;
  std::atomic<size_t> holding_ = 0;  // places with a count not yet written
  TimePoint nextDue_ = TimePoint::max();
};

}  // namespace QVRBACnetStack
