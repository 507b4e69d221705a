/*
 * Carries operations down from zones to their members and values back up from members to zones. An
 * operation visits each object once, applies itself, reports, and then has the zones derived
 * again. Derivation repeats over the device's zones until a pass changes nothing, because a zone
 * may be a member of another zone. Zones that are out of service keep their values and take resets
 * directly.
 */
#include "stack/objects/life_safety/LifeSafetyOperations.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/objects/life_safety/BACnetStackLifeSafetyZone.h"

namespace QVRBACnetStack {
namespace {

BACnetStackLifeSafetyObject* GetLifeSafetyObject(const BACnetDBDevice& device, BACnetObjectIdentifier object) {
  // Zones derive from the same class, so they are found here too; an object of another kind gives
  // null, which callers must test.
  return dynamic_cast<BACnetStackLifeSafetyObject*>(device.FindState(object));
}

bool IsLocal(const BACnetDeviceObjectReference& member, const BACnetDBDevice& device) {
  // A reference that names no device means this one.
  return !member.HasDeviceIdentifier() || member.GetDeviceIdentifier().GetInstance() == device.GetDeviceInstance();
}

bool IsReset(LifeSafetyOperation operation) {
  using enum LifeSafetyOperation;
  return operation == reset || operation == resetAlarm || operation == resetFault;
}

// Picks a zone's value: the first that its member lists as an alarm or fault, else the first that is not quiet.
class ZoneValue {
 public:
  void Consider(const BACnetStackLifeSafetyObject& member, LifeSafetyState state) {
    // The member's own lists decide, not the zone's. For members at quiet, then an unlisted state,
    // then a listed alarm, firstNotQuiet_ holds the second and firstListed_ the third, so Get
    // gives the alarm.
    if (!firstListed_ && member.IsAlarmOrFaultState(state)) firstListed_ = state;
    if (firstNotQuiet_ == LifeSafetyState::quiet) firstNotQuiet_ = state;
  }
  LifeSafetyState Get() const { return firstListed_.value_or(firstNotQuiet_); }

 private:
  std::optional<LifeSafetyState> firstListed_;
  LifeSafetyState firstNotQuiet_ = LifeSafetyState::quiet;
};

// True when the zone changed.
bool EvaluateLifeSafetyZone(const ObjectContext& context, BACnetStackLifeSafetyZone& zone) {
  if (context.IsOutOfService()) return false;
  // Both start at quiet, so a zone without usable members becomes quiet.
  ZoneValue present;
  ZoneValue tracking;
  for (const BACnetDeviceObjectReference& reference : zone.GetZoneMembers()) {
    const auto* member = GetLifeSafetyObject(context.device, reference.GetObjectIdentifier());
    if (!member || !IsLocal(reference, context.device)) continue;
    present.Consider(*member, member->GetPresentValue());
    tracking.Consider(*member, member->GetTrackingValue());
  }
  if (!zone.SetPresentAndTrackingValue(present.Get(), tracking.Get())) return false;
  // Only refreshes: the notifying variant would call back into EvaluateLifeSafetyZones, whose loop
  // already carries the change further.
  zone.RefreshLifeSafetyReporting(context);
  return true;
}

void ApplyLifeSafetyOperationToObject(const ObjectContext& context, LifeSafetyOperation operation,
                                      BACnetDBDevice::ObjectSet& visited) {
  BACnetStackLifeSafetyObject* state = GetLifeSafetyObject(context.device, context.object);
  // The object is marked before its members are walked, which ends the recursion when zones
  // contain each other.
  if (!state || !visited.insert(context.object).second) return;

  const auto* zone = dynamic_cast<const BACnetStackLifeSafetyZone*>(state);
  // Members come before the zone itself. Silencing then reaches the zone's own flags as well,
  // while a reset of a zone in service stops at the members and returns through the evaluation
  // below.
  if (zone) {
    for (const BACnetDeviceObjectReference& member : zone->GetZoneMembers()) {
      if (!IsLocal(member, context.device)) continue;
      ApplyLifeSafetyOperationToObject({context.device, context.callbacks, member.GetObjectIdentifier()}, operation,
                                       visited);
    }
  }
  // A zone in service is reset through its members alone.
  if (!zone || !IsReset(operation) || context.IsOutOfService()) state->ApplyLifeSafetyOperation(operation);
  // Reported whatever the operation answered, since silencing answers false.
  state->RefreshLifeSafetyReporting(context);
  EvaluateLifeSafetyZones(context.device, context.callbacks);
}

}  // namespace

void ApplyLifeSafetyOperation(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                              std::optional<BACnetObjectIdentifier> object, LifeSafetyOperation operation) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ApplyLifeSafetyOperation">;
  // Shared by all targets of one call, so a point handled directly is skipped when its zone passes
  // the operation on.
  BACnetDBDevice::ObjectSet visited;
  const auto applyTo = [&](BACnetObjectIdentifier target) {
    // A failure ends only the current target: what was already applied stays, and the loops below
    // go on to the next one.
    if (!TryAllocate([&] { ApplyLifeSafetyOperationToObject({device, callbacks, target}, operation, visited); })) {
      Here().Error("Out of memory");
    }
  };
  if (object) return applyTo(*object);
  for (auto [point, state] : device.GetStates<BACnetStackLifeSafetyObject>()) applyTo(point);
  for (auto [zone, state] : device.GetStates<BACnetStackLifeSafetyZone>()) applyTo(zone);
}

// A pass carries a change at least one zone further up, so the limit cuts short only zones that contain each other.
void EvaluateLifeSafetyZones(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  // If A is in B and B in C, the worst order settles one zone per pass: three passes bring changes
  // and a fourth finds none. With three zones the limit also ends the loop after the fourth.
  for (size_t passes = 1;; ++passes) {
    size_t zoneCount = 0;
    bool changed = false;
    for (auto [object, zone] : device.GetStates<BACnetStackLifeSafetyZone>()) {
      ++zoneCount;
      // The |= calls the function for every zone; a short-circuiting || would skip the rest after
      // the first change.
      changed |= EvaluateLifeSafetyZone({device, callbacks, object}, zone);
    }
    if (!changed || passes > zoneCount) return;
  }
}

void AfterOutOfServiceWrite(const ObjectContext& context, PropertyId property, const BACnetAbstractSyntaxType& value) {
  if (context.object.GetObjectType() != ObjectType::lifeSafetyZone || property != PropertyId::outOfService) return;
  const auto* outOfService = value.GetAs<BACnetPrimitiveBOOL>();
  // Only a written false matters: a zone taken out of service keeps its last derived values.
  if (outOfService && !outOfService->GetValue()) EvaluateLifeSafetyZones(context.device, context.callbacks);
}

}  // namespace QVRBACnetStack
