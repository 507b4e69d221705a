// The WriteProperty requests that Channels, Schedules and Timers send to other devices.

#pragma once

#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {

class BACnetAbstractSyntaxType;
class BACnetDBDevice;
class BACnetObjectBase;

enum class ExternalWriteResult : uint8_t {
  sent,
  kept,        // in the address binding table, until the device's I-Am
  unresolved,  // the device's address is not known
  failed,
};

// A write that waits for its device's address is kept as a number, so only what fits one can leave the device: NULL,
// BOOLEAN, the four numeric types and ENUMERATED. Nothing for any other value.
std::optional<double> ToExternalNumber(const BACnetObjectBase& value);

// The answer to a write that has a write id goes to the Channel whose id that is.
ExternalWriteResult SendExternalWriteProperty(BACnetDBDevice& device, const PendingWrite& write, bool keepIfUnbound);
// Sends `command` in place of the write's own value. It keeps nothing.
ExternalWriteResult SendExternalLightingCommand(BACnetDBDevice& device, const PendingWrite& write,
                                                const BACnetAbstractSyntaxType& command);

// After an I-Am: sends what was kept for that device, and answers how many requests went out.
size_t SendPendingExternalWrites(BACnetDBDevice& device, uint32_t boundInstance);

}  // namespace QVRBACnetStack
