// For objects that refer to properties elsewhere: writing to them, and keeping their devices' addresses bound.

#pragma once

#include <span>
#include <vector>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

class DABTable;

// Sends the value of a Schedule or Timer, the `writer`, to each reference in turn; one that fails is logged and
// skipped. The device instance kNoInstance means the writer's own. False only for an empty list.
bool WriteValueToPropertyReferences(const ObjectContext& writer, std::span<const PropertyAddress> references,
                                    const BACnetObjectBase& value, uint8_t priority);

// Makes `held` name one reference of the table for each device that is `needed`, as often as it is needed, in
// ascending order. What the table refuses is left out, and tried again the next time.
void ReconcileDeviceAddressBindings(DABTable& table, std::span<const uint32_t> needed, std::vector<uint32_t>& held);
void ReleaseDeviceBindings(DABTable& table, std::vector<uint32_t>& held);

}  // namespace QVRBACnetStack
