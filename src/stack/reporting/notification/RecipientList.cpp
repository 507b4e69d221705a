#include "stack/reporting/notification/RecipientList.h"

#include "stack/reporting/events/EventTransition.h"
#include "stack/reporting/notification/ListEditing.h"

namespace QVRBACnetStack {
namespace {

constexpr ListEditing::Names kNames{"Recipient_List", "Recipient_List's", "BACnetDestination"};

}  // namespace

PropertyResult RecipientList::Read(const PropertyRead& read, const LogSite& site) const {
  return ListEditing::Read(read, entries_, kNames.element, site);
}

PropertyResult RecipientList::Replace(const PropertyWrite& write, const LogSite& site) {
  return ListEditing::Replace(write, entries_, kNames, site);
}

PropertyResult RecipientList::Remove(const PropertyWrite& elements, const LogSite& site) {
  return ListEditing::Remove(elements, entries_, kNames, site);
}

size_t RecipientList::RenumberDevice(uint32_t oldInstance, uint32_t newInstance) {
  size_t changed = 0;
  for (BACnetDestination& entry : entries_) {
    if (GetNamedDevice(entry.GetRecipient()) == oldInstance && entry.SetRecipientDevice(newInstance)) ++changed;
  }
  return changed;
}

void RecipientList::CollectDevices(uint32_t ownInstance, std::vector<uint32_t>& devices) const {
  for (const BACnetDestination& entry : entries_) CollectRemoteDevice(entry.GetRecipient(), ownInstance, devices);
}

std::optional<uint32_t> GetNamedDevice(const BACnetRecipient& recipient) {
  if (!recipient.IsDevice() || recipient.GetDevice().GetObjectType() != ObjectType::device) return std::nullopt;
  return recipient.GetDevice().GetInstance();
}

void CollectRemoteDevice(const BACnetRecipient& recipient, uint32_t ownInstance, std::vector<uint32_t>& devices) {
  const std::optional<uint32_t> device = GetNamedDevice(recipient);
  if (device && *device != ownInstance && *device <= BACnetObjectIdentifier::kMaxInstance) devices.push_back(*device);
}

bool WantsNotification(const BACnetDestination& destination, EventState toState, int64_t now, int32_t utcOffset) {
  if (!destination.IsValidDayAndTime(now, utcOffset)) return false;
  const BACnetEventTransitionBits& transitions = destination.GetTransitions();
  return transitions.GetBitCount() < BACnetEventTransitionBits::kBitCount ||
         transitions.GetBit(static_cast<size_t>(TransitionTo(toState)));
}

}  // namespace QVRBACnetStack
