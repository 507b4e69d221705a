/*
 * Decides for a place in the source whether its line goes out now or is only counted. Admit finds
 * the place in a fixed table and asks its throttle, and WriteCountsDue, called again as time
 * passes, writes the counts whose period has ended. Both keep holding_ and nextDue_ in step, so
 * that WriteCountsDue can return without walking the table while nothing is due.
 */
#include "stack/encoding/RepeatedLogLines.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace QVRBACnetStack {

RepeatedLogLines::Place* RepeatedLogLines::Admit(const char* file, unsigned line, TimePoint now) {
  Place& place = Find(file, line);
  const bool wasHolding = place.throttle.IsHoldingBack();
  if (!place.throttle.Allow(now)) {
    // Only the first line held back adds the place to holding_, which counts places and not lines.
    if (!wasHolding) {
      holding_.fetch_add(1, std::memory_order_relaxed);
      nextDue_ = std::min(nextDue_, place.throttle.PeriodEnd());
    }
    return nullptr;
  }
  if (wasHolding) {
    holding_.fetch_sub(1, std::memory_order_relaxed);
    // The old count goes out here, before the caller writes the new line, so the log stays in
    // order.
    WriteCount(place, place.throttle.TakeHeldBackCount());
  }
  return &place;
}

void RepeatedLogLines::KeepLead(Place& place, std::string_view lead) {
  if (place.file) place.lead.assign(lead);
}

void RepeatedLogLines::WriteCountsDue(TimePoint now) {
  if (!IsHoldingBack() || now < nextDue_) return;
  nextDue_ = TimePoint::max();
  for (Place& place : places_) {
    if (!place.throttle.IsHoldingBack()) continue;
    if (const uint64_t count = place.throttle.TakeCountDue(now)) {
      holding_.fetch_sub(1, std::memory_order_relaxed);
      WriteCount(place, count);
    } else {
      nextDue_ = std::min(nextDue_, place.throttle.PeriodEnd());
    }
  }
}

RepeatedLogLines::Place& RepeatedLogLines::Find(const char* file, unsigned line) {
  // Source file names are literals, so their addresses tell places apart.
  const auto address = reinterpret_cast<uintptr_t>(file);
  const size_t start = static_cast<size_t>((address >> 3) * 0x9E3779B97F4A7C15ULL ^ line) % kPlaces;
  for (size_t probe = 0; probe < kPlaces; ++probe) {
    Place& place = places_[(start + probe) % kPlaces];
    if (place.file == file && place.line == line) return place;
    // No entry is ever given back, so a free one ends the search: the place cannot lie further on.
    if (place.file) continue;
    place.file = file;
    place.line = line;
    return place;
  }
  // The probes cover entries 0 to 1023. Entry 1024 keeps a null file, and places that find the
  // table full share its throttle and count.
  return places_.back();
}

void RepeatedLogLines::WriteCount(const Place& place, uint64_t count) const {
  char text[512];
  if (place.file) {
    std::snprintf(text, sizeof text, "%s%" PRIu64 " more like this in the last minute, not written one by one\n",
                  place.lead.c_str(), count);
  } else {
    std::snprintf(text, sizeof text,
                  "%" PRIu64 " more lines from further places in the last minute, not written one by one\n", count);
  }
  write_(text);
}

}  // namespace QVRBACnetStack
