#pragma once

#include <optional>
#include <vector>

#include "stack/objects/PropertyAccess.h"
#include "stack/types/addressing/BACnetDestination.h"

namespace QVRBACnetStack {

enum class EventState : uint32_t;

// The Recipient_List of a Notification Class or a Notification Forwarder, in the order in which it is served.
class RecipientList {
 public:
  const std::vector<BACnetDestination>& GetEntries() const { return entries_; }

  PropertyResult Read(const PropertyRead& read, const LogSite& site = {}) const;
  PropertyResult Replace(const PropertyWrite& write, const LogSite& site = {});
  PropertyResult Remove(const PropertyWrite& elements, const LogSite& site = {});

  // Answers how many entries named the old instance.
  size_t RenumberDevice(uint32_t oldInstance, uint32_t newInstance);
  void CollectDevices(uint32_t ownInstance, std::vector<uint32_t>& devices) const;

 private:
  std::vector<BACnetDestination> entries_;
};

// Nothing for an address, and for the identifier of another type of object.
std::optional<uint32_t> GetNamedDevice(const BACnetRecipient& recipient);

// Appends the recipient's device if it needs an address binding.
void CollectRemoteDevice(const BACnetRecipient& recipient, uint32_t ownInstance, std::vector<uint32_t>& devices);

// By the destination's days, hours and transitions.
bool WantsNotification(const BACnetDestination& destination, EventState toState, int64_t now, int32_t utcOffset);

}  // namespace QVRBACnetStack
