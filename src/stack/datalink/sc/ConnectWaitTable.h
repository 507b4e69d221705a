#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QVRBACnetStack {

// The accepted connections that have sent something, but no Connect-Request that was accepted (Annex AB.6.2.3).
class ConnectWaitTable {
 public:
  // A connection that waits already keeps its start time. False when there is no room for a new one. These three may
  // throw std::bad_alloc, which leaves the table as it was: their callers tell of it.
  bool Track(std::string_view connectionString, uint64_t now, size_t capacity);
  // False when it was not waiting.
  bool Remove(std::string_view connectionString);
  bool Contains(std::string_view connectionString) const;
  size_t size() const { return entries_.size(); }

  // Both remove the connections that they answer. The first looks through the table only once in a second, and again
  // in the same second after memory ran out.
  std::vector<std::string> TakeExpired(uint64_t now, uint64_t waitSeconds);
  std::vector<std::string> TakeAll();

 private:
  struct Entry {
    std::string connectionString;
    uint64_t startTime;
  };

  std::vector<Entry> entries_;
  uint64_t lastScanTime_ = 0;
};

}  // namespace QVRBACnetStack
