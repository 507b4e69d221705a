// The writes that a device's Channels have under way.

#pragma once

#include <optional>

#include "stack/encoding/BACnetObjectIdentifier.h"

namespace QVRBACnetStack {

class BACnetDatabase;
class BACnetDBDevice;
class BACnetStackChannel;
enum class Reliability : uint32_t;

// Null when a newer write has taken the place of that one.
BACnetStackChannel* FindChannelByWriteId(const BACnetDBDevice& device, uint32_t writeId);

// A request to another device has ended. False when no Channel awaits it.
bool FinishChannelRemoteWrite(const BACnetDBDevice& device, uint32_t writeId, Reliability result);
bool FinishChannelRemoteWrite(const BACnetDatabase& database, uint32_t writeId, Reliability result);
// Gives up, and forgets, the writes whose devices were not bound in time.
void ExpireChannelRemoteWrites(BACnetDBDevice& device, int64_t now);

// Each change is taken once.
std::optional<BACnetObjectIdentifier> TakeChannelWithChangedWriteStatus(const BACnetDBDevice& device);

}  // namespace QVRBACnetStack
