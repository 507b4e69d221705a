/*
 * Manages the live state objects behind a device's objects, from creation through renumbering to
 * deletion, and passes event notifications on to them. An object can have its own state in one
 * registry and an alarm and event state in another. States that also take notifications are listed
 * a second time as plain pointers, which the registries' owners must outlive, so each removal
 * updates that list too. Work for later evaluation is queued by object identifier.
 */
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/InstanceCheck.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/objects/EventNotificationHook.h"
#include "stack/objects/MoveEntry.h"
#include "stack/objects/ObjectStateTable.h"

namespace QVRBACnetStack {

// The refusals of both report under the operation that makes the state.
ObjectState* BACnetDBDevice::AddState(ObjectType type, uint32_t instance, std::unique_ptr<ObjectState> state,
                                      const LogSite& site) {
  if (!CheckInstance(instance, site)) return nullptr;
  const BACnetObjectIdentifier object(type, instance);
  if (states_.Find(object)) {
    return site.Error("objectType=[%u] objectInstance=[%u] has a state already", static_cast<unsigned>(type), instance);
  }

  // Taken before the state is moved into the registry. The hook list owns nothing; it points into
  // the state. A state that is no hook gives null and is not listed.
  auto* const hook = dynamic_cast<EventNotificationHook*>(state.get());
  if (hook && !TryAllocate([&] { eventNotificationHooks_.push_back(hook); })) return site.Error("Out of memory");
  ObjectState* const added = states_.Insert(object, std::move(state));
  // The object is added after its state is in place. If either step fails, the code below undoes
  // both the state and the hook entry.
  if (added && AddObject(object)) {
    hasTickingStates_ |= IsTicked(type);
    return added;
  }

  // Goes before Take, whose result is dropped and so destroys the state, leaving no pointer to it
  // in the list. A null hook matches nothing, because nulls are never listed.
  std::erase(eventNotificationHooks_, hook);
  states_.Take(object);
  return nullptr;
}

// Unlike AddState, this does not create the object: it has to exist already.
ObjectState* BACnetDBDevice::AddAlarmAndEventState(BACnetObjectIdentifier object, std::unique_ptr<ObjectState> state,
                                                   const LogSite& site) {
  if (!ObjectExists(object)) return site.Error("object does not exist");
  return alarmAndEventStates_.Insert(object, std::move(state));
}

void BACnetDBDevice::DeleteObjectState(BACnetObjectIdentifier object) {
  tables_->commandHistories.erase(object);
  pendingAlarmsAndEvents_.erase(object);
  // The alarm and event state goes first, so the object's own state is still registered while the
  // first OnDeleted runs.
  for (ObjectStateRegistry* registry : {&alarmAndEventStates_, &states_}) {
    const std::unique_ptr<ObjectState> state = registry->Take(object);
    if (!state) continue;
    // The state is held by the local pointer until the end of this round, so the cast and
    // OnDeleted work on a live object that is already out of its registry.
    std::erase(eventNotificationHooks_, dynamic_cast<EventNotificationHook*>(state.get()));
    state->OnDeleted(*this, object);
  }
}

// Moves all entries to the new identifier before telling anyone, so a state that looks something
// up during its callback finds it under the new one.
void BACnetDBDevice::RenumberObjectState(BACnetObjectIdentifier from, BACnetObjectIdentifier to) {
  MoveEntry(tables_->commandHistories, from, to);
  MoveEntry(pendingAlarmsAndEvents_, from, to);
  alarmAndEventStates_.Renumber(from, to);
  states_.Renumber(from, to);

  // Every state of the device is told, not just the renumbered one, since others may refer to it.
  // A Device gets its own callback, with plain instance numbers.
  for (const ObjectStateRegistry* registry : {&alarmAndEventStates_, &states_}) {
    for (auto [object, state] : registry->All()) {
      if (from.GetObjectType() == ObjectType::device) {
        state.OnDeviceRenumbered(*this, from.GetInstance(), to.GetInstance());
      } else {
        state.OnObjectRenumbered(*this, from, to);
      }
    }
  }
}

bool BACnetDBDevice::IsIntrinsicReportingProperty(BACnetObjectIdentifier object, PropertyId property) const {
  return FindAlarmAndEventState(object) && BACnetPropertyIdentifier::IsEventReportingProperty(property);
}

bool BACnetDBDevice::AddAlarmAndEventToPendingQueue(BACnetObjectIdentifier object) {
  // An Event Enrollment's own state is what reports for it.
  const bool isEnrollment = object.GetObjectType() == ObjectType::eventEnrollment && FindState(object);
  // The property set of an enrollment aside, an object needs an alarm and event state to be
  // queued; without one the call logs and returns false.
  if (!isEnrollment && !FindAlarmAndEventState(object)) return Log().Error("alarmAndEventObject does not exist");
  // The tick evaluates only what is queued, so a time delay that memory could not queue is logged.
  return TryAllocate([&] { pendingAlarmsAndEvents_.insert(object); }) || Log().Error("Out of memory");
}

// Nothing is returned, so the log is the caller's only sign that the evaluation was not queued.
void BACnetDBDevice::AddPendingReliabilityEvaluation(BACnetObjectIdentifier object) {
  if (!TryAllocate([&] { pendingReliabilityEvaluations_.insert(object); })) Log().Error("Out of memory");
}

void BACnetDBDevice::QueueEventReevaluation(BACnetObjectIdentifier object) {
  if (!TryAllocate([&] { eventReevaluations_.insert(object); })) Log().Error("Out of memory");
}

void BACnetDBDevice::OfferEventNotificationToForwarders(bool received,
                                                        const BACnetEventNotificationRequest& notification,
                                                        const BACnetNetworkParameters* source,
                                                        const BACnetStackCallbacks& callbacks, int64_t now) {
  // Saves working out the UTC offset, which reads Device properties, when nobody listens.
  // Otherwise it is read once and shared by all hooks.
  if (eventNotificationHooks_.empty()) return;
  const EventNotificationOffer offer{received, notification, source, now, GetUtcOffset(callbacks), Log()};
  for (EventNotificationHook* hook : eventNotificationHooks_) hook->Offer(offer);
}

void BACnetDBDevice::OfferLocalNotificationToForwarders(const BACnetEventNotificationRequest& notification,
                                                        const BACnetStackCallbacks& callbacks, int64_t now) {
  // Reaches the Notification Forwarder states alone, not every hook. The offer is marked as
  // received although it has no network source, hence the null.
  const auto forwarders = states_.OfType<EventNotificationHook>(ObjectType::notificationForwarder);
  if (forwarders.empty()) return;
  const EventNotificationOffer offer{true, notification, nullptr, now, GetUtcOffset(callbacks), Log()};
  for (auto [object, forwarder] : forwarders) forwarder.Offer(offer);
}

}  // namespace QVRBACnetStack
