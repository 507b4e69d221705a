#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace QVRBACnetStack {

// How the attempts to connect to each direct-connect URI have fared, so that a URI keeps its back-off while the
// initiator is pointed elsewhere. The entry whose wait ends first makes room for a new one.
class ReconnectMemory {
 public:
  static constexpr size_t kCapacity = 16;

  struct Entry {
    uint64_t deadline = 0;  // no attempt starts before it
    uint8_t failedAttempts = 0;
  };

  // All 0 for an unknown URI.
  Entry Recall(std::string_view uri) const;
  // The URI's entry, to be filled. That of `spared` is not the one to make room. It may throw std::bad_alloc, which
  // leaves the memory as it was.
  Entry& Remember(const std::string& uri, std::string_view spared = {});
  void Forget(const std::string& uri) { entries_.erase(uri); }
  void Clear() { entries_.clear(); }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace QVRBACnetStack
