#include "stack/datalink/sc/ConnectWaitTable.h"

#include <algorithm>
#include <utility>

namespace QVRBACnetStack {

bool ConnectWaitTable::Track(std::string_view connectionString, uint64_t now, size_t capacity) {
  if (Contains(connectionString)) return true;
  if (entries_.size() >= capacity) return false;
  entries_.push_back({std::string(connectionString), now});
  return true;
}

bool ConnectWaitTable::Remove(std::string_view connectionString) {
  return std::erase_if(entries_, [&](const Entry& entry) { return entry.connectionString == connectionString; }) != 0;
}

bool ConnectWaitTable::Contains(std::string_view connectionString) const {
  return std::ranges::find(entries_, connectionString, &Entry::connectionString) != entries_.end();
}

std::vector<std::string> ConnectWaitTable::TakeExpired(uint64_t now, uint64_t waitSeconds) {
  std::vector<std::string> expired;
  if (lastScanTime_ == now) return expired;

  const auto isExpired = [&](const Entry& entry) { return now - entry.startTime > waitSeconds; };
  for (Entry& entry : entries_) {
    entry.startTime = std::min(entry.startTime, now);  // the clock may have gone back
    if (isExpired(entry)) expired.push_back(entry.connectionString);
  }
  // Only once all of them are copied: memory that runs out leaves the table as it was, for the next second.
  std::erase_if(entries_, isExpired);
  lastScanTime_ = now;
  return expired;
}

std::vector<std::string> ConnectWaitTable::TakeAll() {
  std::vector<std::string> all;
  all.reserve(entries_.size());  // memory that runs out leaves the table as it was
  for (Entry& entry : std::exchange(entries_, {})) all.push_back(std::move(entry.connectionString));
  return all;
}

}  // namespace QVRBACnetStack
