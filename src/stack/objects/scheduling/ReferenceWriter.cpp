#include "stack/objects/scheduling/ReferenceWriter.h"

#include <algorithm>
#include <bitset>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/References.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kOwnDevice = BACnetObjectIdentifier::kNoInstance;

// Indexed by the priority itself.
using Priorities = std::bitset<kLowestCommandPriority + 1>;

BACnetDeviceObjectPropertyReference ToValue(const PropertyReferenceEntry& reference) {
  std::optional<uint32_t> device;
  if (reference.deviceInstance != kOwnDevice) device = reference.deviceInstance;
  return {reference.object.GetObjectType(), reference.object.GetInstance(), reference.property, reference.arrayIndex,
          device};
}

bool WritesTo(const ReferenceWriter& writer, const PropertyReferenceEntry& target) {
  return std::ranges::any_of(writer.GetReferences(), [&](const PropertyReferenceEntry& reference) {
    return reference.deviceInstance == target.deviceInstance && reference.object == target.object &&
           reference.property == target.property && reference.arrayIndex == target.arrayIndex;
  });
}

// The priorities at which the Schedules and Timers that the device now holds write to the target.
Priorities CollectPrioritiesInUse(const BACnetDBDevice& device, const PropertyReferenceEntry& target) {
  Priorities priorities;
  const auto note = [&](const ReferenceWriter& writer) {
    if (WritesTo(writer, target)) priorities.set(writer.GetPriorityForWriting());
  };
  for (auto [object, schedule] : device.GetStates<BACnetStackSchedule>()) note(schedule);
  for (auto [object, timer] : device.GetStates<BACnetStackTimer>()) note(timer);
  return priorities;
}

// Drops the writes that wait for the address of the target's device.
void ForgetPendingWrites(BACnetDBDevice& device, const PropertyReferenceEntry& target, Priorities kept = {}) {
  for (uint8_t priority = kHighestCommandPriority; priority <= kLowestCommandPriority; ++priority) {
    if (!kept.test(priority)) device.GetAddressBindings().RemovePendingWrite({target, priority});
  }
}

}  // namespace

bool ReferenceWriter::SetReferences(BACnetDBDevice& device, std::vector<PropertyReferenceEntry> references,
                                    LogSite site) {
  if (!std::ranges::all_of(references, [](const auto& reference) { return ToValue(reference).IsValid(); })) {
    return false;
  }
  for (const PropertyReferenceEntry& former : std::exchange(references_, std::move(references))) {
    ForgetPendingWrites(device, former, CollectPrioritiesInUse(device, former));
  }
  ReconcileBindings(device, device.GetDeviceInstance(), site);
  return true;
}

bool ReferenceWriter::SetPriorityForWriting(uint8_t priority) {
  if (!IsCommandPriority(priority)) return false;
  priorityForWriting_ = priority;
  return true;
}

// The bindings follow the references as the device deletes the object (the release of its reference bindings) or
// renumbers itself: the lines are the device's.
using Deletion = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ReleaseReferenceBindings">;
using Renumbering = ReportsAs<"QVRBACnetStack::BACnetDBDevice::UpdateObjectIdentifier">;

void ReferenceWriter::OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier) {
  SetReferences(device, {}, Deletion());
}

void ReferenceWriter::OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) {
  // What named another device names this one from now on.
  for (const PropertyReferenceEntry& reference : references_) {
    if (reference.deviceInstance == newInstance) ForgetPendingWrites(device, reference);
  }
  ReplaceDeviceInstance(oldInstance, newInstance);
  ReconcileBindings(device, newInstance, Renumbering());
}

void ReferenceWriter::ReplaceDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  if (oldInstance == kOwnDevice) return;
  for (PropertyReferenceEntry& reference : references_) {
    if (reference.deviceInstance == oldInstance) reference.deviceInstance = newInstance;
  }
}

void ReferenceWriter::ReconcileBindings(BACnetDBDevice& device, uint32_t ownInstance, LogSite site) {
  std::vector<uint32_t> needed;
  if (!TryAllocate([&] { needed.reserve(references_.size()); })) {
    site.Error("Out of memory");
    return;
  }
  for (const PropertyReferenceEntry& reference : references_) {
    const uint32_t instance = reference.deviceInstance;
    if (instance != kOwnDevice && instance != ownInstance) needed.push_back(instance);
  }
  ReconcileDeviceAddressBindings(device.GetAddressBindings(), needed, boundDevices_);
}

void ReferenceWriter::WriteToReferences(const ObjectContext& context, const BACnetObjectBase& value) const {
  WriteValueToPropertyReferences(context, references_, value, priorityForWriting_);
}

std::unique_ptr<BACnetObjectBase> ReferenceWriter::BuildReference(size_t position) const {
  return ToValue(references_[position]).Clone();
}

}  // namespace QVRBACnetStack
