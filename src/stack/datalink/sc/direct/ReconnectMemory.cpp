#include "stack/datalink/sc/direct/ReconnectMemory.h"

#include <algorithm>
#include <tuple>

namespace QVRBACnetStack {

ReconnectMemory::Entry ReconnectMemory::Recall(std::string_view uri) const {
  const auto entry = entries_.find(uri);
  return entry == entries_.end() ? Entry() : entry->second;
}

ReconnectMemory::Entry& ReconnectMemory::Remember(const std::string& uri, std::string_view spared) {
  // The entry is made before another makes room for it, so that memory that runs out changes nothing.
  const bool needsRoom = entries_.size() >= kCapacity && !entries_.contains(uri);
  Entry& remembered = entries_[uri];
  if (needsRoom) {
    const auto rank = [&](const auto& entry) {
      return std::tuple(&entry.second == &remembered, entry.first == spared, entry.second.deadline);
    };
    entries_.erase(std::ranges::min_element(entries_, {}, rank));
  }
  return remembered;
}

}  // namespace QVRBACnetStack
