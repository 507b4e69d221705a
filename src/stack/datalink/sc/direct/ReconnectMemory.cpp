#include "stack/datalink/sc/direct/ReconnectMemory.h"

#include <algorithm>

namespace QVRBACnetStack {

ReconnectMemory::Entry ReconnectMemory::Recall(std::string_view uri) const {
  const auto entry = entries_.find(uri);
  return entry == entries_.end() ? Entry() : entry->second;
}

ReconnectMemory::Entry& ReconnectMemory::Remember(const std::string& uri, std::string_view spared) {
  if (entries_.size() == kCapacity && !entries_.contains(uri)) {
    const auto rank = [&](const auto& entry) { return std::pair(entry.first == spared, entry.second.deadline); };
    entries_.erase(std::ranges::min_element(entries_, {}, rank));
  }
  return entries_[uri];
}

}  // namespace QVRBACnetStack
