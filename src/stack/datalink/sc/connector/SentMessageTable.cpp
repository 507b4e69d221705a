#include "stack/datalink/sc/connector/SentMessageTable.h"

#include <algorithm>

namespace QVRBACnetStack {

std::optional<SentMessageTable::Request> SentMessageTable::FindSentMessage(uint16_t messageId,
                                                                           const BACnetSCWebsocket& hub) const {
  const auto entry = requests_.find(messageId);
  if (entry == requests_.end() || entry->second.hub != &hub) return std::nullopt;
  return entry->second;
}

bool SentMessageTable::HasSentHeartbeat() const {
  return std::ranges::any_of(requests_,
                             [](const auto& entry) { return entry.second.function == BvlcFunction::heartbeatRequest; });
}

void SentMessageTable::UntrackSentMessageIfFunction(uint16_t messageId, BvlcFunction function) {
  const auto entry = requests_.find(messageId);
  if (entry != requests_.end() && entry->second.function == function) requests_.erase(entry);
}

void SentMessageTable::DropSentMessagesOfFunction(BvlcFunction function) {
  std::erase_if(requests_, [&](const auto& entry) { return entry.second.function == function; });
}

void SentMessageTable::DropSentMessagesTo(const BACnetSCWebsocket& hub) {
  std::erase_if(requests_, [&](const auto& entry) { return entry.second.hub == &hub; });
}

}  // namespace QVRBACnetStack
