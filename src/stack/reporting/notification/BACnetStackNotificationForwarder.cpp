#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/References.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kSecondsPerMinute = 60;
// A clock that leaps ahead must not end every subscription.
constexpr int64_t kMaxUpkeepSeconds = 3600;

// False when its time has run out.
bool Age(BACnetEventNotificationSubscription& subscription, uint32_t elapsedSeconds) {
  const uint32_t seconds = subscription.GetPendingSeconds() + elapsedSeconds;
  const uint32_t minutes = seconds / kSecondsPerMinute;
  subscription.SetPendingSeconds(seconds % kSecondsPerMinute);
  if (minutes == 0) return true;
  const uint32_t remaining = subscription.GetTimeRemaining();
  return minutes < remaining && subscription.SetTimeRemaining(remaining - minutes);
}

}  // namespace

BACnetStackNotificationForwarder::BACnetStackNotificationForwarder(std::vector<BACnetPortPermission> portFilter)
    : portFilter_(std::move(portFilter)) {
  processIdentifierFilter_.SetNull();
}

bool BACnetStackNotificationForwarder::SubscriptionUpkeep(int64_t now) {
  const std::optional<int64_t> previous = std::exchange(lastUpkeep_, now);
  if (!previous || now <= *previous) return false;

  const auto elapsed = static_cast<uint32_t>(std::min(now - *previous, kMaxUpkeepSeconds));
  const size_t count = subscriptions_.size();
  for (auto entry = subscriptions_.begin(); entry != subscriptions_.end();) {
    entry = Age(*entry, elapsed) ? entry + 1 : subscriptions_.erase(entry);
  }
  return subscriptions_.size() < count;
}

void BACnetStackNotificationForwarder::CollectRecipientDevices(uint32_t ownInstance,
                                                               std::vector<uint32_t>& devices) const {
  recipients_.CollectDevices(ownInstance, devices);
  for (const auto& subscription : subscriptions_)
    CollectRemoteDevice(subscription.GetRecipient(), ownInstance, devices);
}

void BACnetStackNotificationForwarder::ReconcileNotificationForwarderRecipientDAB(BACnetDBDevice& device) {
  devices_.collected.clear();
  if (!TryAllocate([&] { CollectRecipientDevices(device.GetDeviceInstance(), devices_.collected); })) return;

  // A binding that was refused is asked for again, but not while the table is full.
  DABTable& table = device.GetAddressBindings();
  const bool nothingToGain = devices_.sorted == devices_.held || table.EntryCount() >= DABTable::kMaxEntries;
  if (nothingToGain && devices_.collected == devices_.reconciled) return;

  if (!TryAllocate([&] { devices_.reconciled = devices_.sorted = devices_.collected; })) return;
  std::ranges::sort(devices_.sorted);
  ReconcileDeviceAddressBindings(table, devices_.sorted, devices_.held);
}

void BACnetStackNotificationForwarder::Tick(const ObjectContext& context, DeviceTick& tick) {
  if (SubscriptionUpkeep(tick.Now())) {
    TellHost(context, PropertyId::subscribedRecipients);
    if (context.device.FindState(context.object) != this) return;  // the host has deleted the forwarder
  }
  ReconcileNotificationForwarderRecipientDAB(context.device);
  if (BACnetDataLinkLayer* links = tick.GetDataLinkLayer()) Drain(context.device, *links);
}

void BACnetStackNotificationForwarder::FinishTick(const ObjectContext& context, DeviceTick& tick) {
  if (localHops_.empty()) return;
  for (auto [object, other] : context.device.GetStates<BACnetStackNotificationForwarder>()) {
    HandLocalHopsTo(other, tick.Now(), tick.GetUtcOffset());
  }
  localHops_.clear();
}

void BACnetStackNotificationForwarder::OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier) {
  ReleaseDeviceBindings(device.GetAddressBindings(), devices_.held);
}

void BACnetStackNotificationForwarder::OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance,
                                                          uint32_t newInstance) {
  for (PendingForward& forward : pending_) {
    if (forward.initiatingDevice == oldInstance) forward.initiatingDevice = newInstance;
  }
  recipients_.RenumberDevice(oldInstance, newInstance);
  ReconcileNotificationForwarderRecipientDAB(device);
}

}  // namespace QVRBACnetStack
