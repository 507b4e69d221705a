/*
 * Matches the outcome of a write to another device with the Channel that started it, by write id.
 * The state lives in each Channel's ChannelWrite; the functions here search the Channels of a
 * device, or of all devices, and pass the result, the time or the query on.
 */
#include "stack/database/Channels.h"

#include <algorithm>

#include "stack/database/BACnetDatabase.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/groups/BACnetStackChannel.h"

namespace QVRBACnetStack {

BACnetStackChannel* FindChannelByWriteId(const BACnetDBDevice& device, uint32_t writeId) {
  // Without this check, kNoWriteId would match a Channel whose current id is that same value.
  if (writeId == ChannelWrite::kNoWriteId) return nullptr;
  for (auto [object, channel] : device.GetStates<BACnetStackChannel>()) {
    if (channel.GetWrite().GetCurrentWriteId() == writeId) return &channel;
  }
  return nullptr;
}

bool FinishChannelRemoteWrite(const BACnetDBDevice& device, uint32_t writeId, Reliability result) {
  BACnetStackChannel* channel = FindChannelByWriteId(device, writeId);
  return channel && channel->GetWrite().CompleteRemoteWrite(writeId, result);
}

bool FinishChannelRemoteWrite(const BACnetDatabase& database, uint32_t writeId, Reliability result) {
  // The search ends at the first device with a Channel that accepts the result.
  return std::ranges::any_of(database.GetDevices(), [&](const BACnetDBDevice& device) {
    return FinishChannelRemoteWrite(device, writeId, result);
  });
}

void ExpireChannelRemoteWrites(BACnetDBDevice& device, int64_t now) {
  for (auto [object, channel] : device.GetStates<BACnetStackChannel>()) {
    ChannelWrite& write = channel.GetWrite();
    if (!write.ExpireBindingWait(now)) continue;
    // The write is also held in the address bindings, waiting for its device, so it has to be
    // dropped there too.
    device.GetAddressBindings().CancelPendingWritesForWriteId(write.GetCurrentWriteId());
  }
}

// Yields one Channel for each call and leaves the marks of those after it, so a caller repeats it
// until it gets nullopt.
std::optional<BACnetObjectIdentifier> TakeChannelWithChangedWriteStatus(const BACnetDBDevice& device) {
  for (auto [object, channel] : device.GetStates<BACnetStackChannel>()) {
    if (channel.GetWrite().TakeStatusChanged()) return object;
  }
  return std::nullopt;
}

}  // namespace QVRBACnetStack
