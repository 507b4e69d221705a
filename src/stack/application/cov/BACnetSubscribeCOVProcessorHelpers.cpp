/*
 * Decides whether an object or property can be subscribed to for change-of-value reports, stores
 * the subscription with the values it starts from, and checks a Value_Source subscription against
 * them. CreateOrUpdateCOVSubscription leads: it checks the terms, reads the status flags and the
 * monitored value, has the device's covSubscriptions table store them, and then captures further
 * baselines on the stored entry. HasValueSourceBaselineChanged later compares fresh reads with
 * what CaptureValueSourceCOVBaseline kept. Property reads go through the two ReadMonitoredValue
 * overloads, and the stored subscription is the state that the calls share.
 */
#include "stack/application/cov/BACnetSubscribeCOVProcessorHelpers.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"

namespace QVRBACnetStack {

// The read is attempted without asking first whether the property is enabled, and the caller's
// error container goes along so that a requester can be told the reason.
std::optional<BACnetAbstractSyntaxType> ReadMonitoredValue(const ObjectContext& object, PropertyId property,
                                                           std::optional<uint32_t> arrayIndex,
                                                           BACnetStackErrorContainer& error) {
  BACnetAbstractSyntaxType value;
  const PropertyRead read{property, arrayIndex, value, error};
  if (!BACnetBusinessLogic::GetProperty(object.device, object.callbacks, object.object, read)) return std::nullopt;
  if (value.GetSize() == 0) value.SetValid(true);  // an empty list is a value too
  return value;
}

std::optional<BACnetAbstractSyntaxType> ReadMonitoredValue(const ObjectContext& object, PropertyId property,
                                                           std::optional<uint32_t> arrayIndex) {
  // An absent property and a failed read look the same to the caller, so one that must tell them
  // apart, as ReadStatusFlags does, asks IsEnabled beforehand.
  if (!object.IsEnabled(property)) return std::nullopt;
  BACnetStackErrorContainer ignored;
  return ReadMonitoredValue(object, property, arrayIndex, ignored);
}

StatusFlagBits ToStatusFlagBits(const std::vector<bool>& bits) {
  StatusFlagBits flags{};
  // Copies the shorter of the two lengths, so neither side is overrun. The bits {true, false}
  // become {true, false, false, false}; of six bits the last two are dropped.
  std::copy_n(bits.begin(), std::min(bits.size(), flags.size()), flags.begin());
  return flags;
}

namespace BACnetSubscribeCOVProcessorHelper {

namespace {

using ValueSourceSlot = BACnetStackCOVSubscription::ValueSourceSlot;

}  // namespace

// The order of the checks decides which error the requester gets: missing object, missing
// property, object without COV support, property without it. Whether the property exists is tested
// only for a property subscription.
static bool CheckSubscribable(const ObjectContext& context, const CovTerms& terms, BACnetStackErrorContainer& error,
                              const LogSite& site = {}) {
  const auto& [object, property, arrayIndex] = terms.monitored;
  if (!context.device.ObjectExists(object)) {
    return Error({error, site}, ErrorClass::object, ErrorCode::unknownObject, "object does not exist");
  }
  if (terms.propertySubscription && !context.IsEnabled(property)) {
    return Error({error, site}, ErrorClass::property, ErrorCode::unknownProperty,
                 "property does not exist, objectType[%u], objectInstance=[%u], propertyIdentifier=[%u]",
                 static_cast<unsigned>(object.GetObjectType()), object.GetInstance(), static_cast<unsigned>(property));
  }
  if (!context.device.IsObjectSubscribable(object)) {
    return Error({error, site}, ErrorClass::object, ErrorCode::optionalFunctionalityNotSupported,
                 "object does not support COV notifications");
  }
  if (context.device.IsPropertySubscribable(object, property)) return true;
  // Logged once for both answers below, which differ by what was asked for: a property
  // subscription gets a property error, an object subscription an object error.
  site.Error("property does not support COV notifications");
  if (terms.propertySubscription) return Error(error, ErrorClass::property, ErrorCode::notCovProperty);
  return Error(error, ErrorClass::object, ErrorCode::optionalFunctionalityNotSupported);
}

namespace {

// Leaves `flags` empty for an object that has none.
bool ReadStatusFlags(const ObjectContext& object, std::optional<StatusFlagBits>& flags,
                     BACnetStackErrorContainer& error, const LogSite& site = {}) {
  if (!object.IsEnabled(PropertyId::statusFlags)) return true;
  // From here on the object is known to have status flags, so a failure aborts the request instead
  // of passing for an object without them.
  const auto value = ReadMonitoredValue(object, PropertyId::statusFlags);
  if (!value) return Abort({error, site}, AbortReason::other, "Failed to get the status flags");
  if (!value->IsValid()) return Abort({error, site}, AbortReason::other, "status flags do not exist");
  const auto bits = value->GetObjectByDatatypeAndTakeControl(Datatype::bitString);
  if (!bits) return Abort({error, site}, AbortReason::other, "unable to extract the status flags bit string");
  // The cast relies on the bit string datatype asked for above; the two must change together.
  flags = ToStatusFlagBits(static_cast<const BACnetPrimitiveBitSTRING&>(*bits).GetValue());
  return true;
}

// Of the other properties whose changes the subscription reports.
void CaptureBaselines(const ObjectContext& object, BACnetStackCOVSubscription& subscription) {
  const CovTerms& terms = subscription.GetTerms();
  const ObjectType type = terms.monitored.GetObjectType();
  const bool presentValue = terms.monitored.property == PropertyId::presentValue;

  // The alarm state is stored only when it can be read; otherwise this step leaves the
  // subscription as it is.
  if (type == ObjectType::accessDoor && (presentValue || IsValueSourceSubscription(terms))) {
    if (const auto state = ReadMonitoredValue(object, PropertyId::doorAlarmState))
      subscription.SetDoorAlarmState(*state);
  }
  // The result is handed over even when it is empty, unlike the door's alarm state. A Value_Source
  // subscription gets its stage from CaptureValueSourceCOVBaseline instead.
  if (type == ObjectType::staging && presentValue) {
    subscription.SetPresentStage(ReadMonitoredValue(object, PropertyId::presentStage));
  }
  // The criteria count as one set: if one cannot be read, a null pointer is passed rather than a
  // partial set.
  if (type == ObjectType::loadControl && !terms.propertySubscription) {
    const std::optional<LoadControlCriteria> criteria = GetLoadControlCriteria(object);
    subscription.SetLoadControlCriteria(criteria ? &*criteria : nullptr);
  }
  if (IsValueSourceSubscription(terms)) CaptureValueSourceCOVBaseline(object, subscription);
}

// Capture and comparison share this test, so they agree on which objects have a command priority
// to watch.
bool HasCommandPriority(const ObjectContext& object) {
  return BACnetBusinessLogic::IsPropertyCommandable(object.device, object.object, PropertyId::presentValue) &&
         object.IsEnabled(PropertyId::currentCommandPriority);
}

}  // namespace

// The checks and reads come before the table is touched, so a request that they refuse leaves the
// stored subscriptions as they were. `terms` is a copy, which lets the increment be dropped and
// the expiry time be filled in without changing the caller's.
BACnetStackCOVSubscription* CreateOrUpdateCOVSubscription(const ObjectContext& object, CovTerms terms,
                                                          uint32_t lifetime, BACnetStackErrorContainer& error) {
  if (!CheckSubscribable(object, terms, error)) return nullptr;
  // Must precede the range check: for a property that takes no increment, a value such as -1 is
  // dropped and the request goes on, while for one that takes it the same value is refused.
  if (!GetCOVIncrementDatatype(terms.monitored)) terms.covIncrement.reset();
  if (terms.covIncrement && !IsValidCOVIncrement(*terms.covIncrement)) {
    return Error(error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "COV_Increment must be finite and non-negative, got=[%f]", *terms.covIncrement);
  }

  std::optional<StatusFlagBits> statusFlags;
  if (!ReadStatusFlags(object, statusFlags, error)) return nullptr;
  const auto value = ReadMonitoredValue(object, terms.monitored.property, terms.monitored.arrayIndex, error);
  // A read may fail without saying why, and the requester is owed an answer all the same.
  if (!value) return AbortUnlessSet(error, AbortReason::other, "failed to get the subscription value");

  if (!object.callbacks.CallbackGetSystemTime) {
    return Abort(error, AbortReason::other, "GetSystemTime callback does not exist");
  }
  // Widened to 64 bits before the addition, so a long lifetime does not wrap. At time 1000 a
  // lifetime of 300 gives 1300, while a lifetime of 0 stores 0 and not 1000.
  terms.expiryTime = lifetime == 0 ? 0 : static_cast<int64_t>(object.callbacks.Now()) + lifetime;

  BACnetStackCOVSubscription* subscription =
      object.device.GetTables().covSubscriptions.AddOrUpdateSubscription(terms, *value, statusFlags, error);
  // Has to follow the table call, since the baselines are set on the entry that the table returns.
  // It runs for a renewal too, which keeps them in step with the value just stored.
  if (subscription) CaptureBaselines(object, *subscription);
  return subscription;
}

void CancelCOVSubscription(BACnetDBDevice& device, const CovTerms& terms) {
  device.GetTables().covSubscriptions.RemoveSubscription(terms);
}

std::optional<LoadControlCriteria> GetLoadControlCriteria(const ObjectContext& object) {
  LoadControlCriteria criteria;
  // Position i of the result belongs to kLoadControlCriteria[i]. The first failed read discards
  // the values gathered so far.
  for (size_t index = 0; index < criteria.size(); ++index) {
    auto value = ReadMonitoredValue(object, kLoadControlCriteria[index]);
    if (!value) return std::nullopt;
    criteria[index] = std::move(*value);
  }
  return criteria;
}

// An array index rules it out: such a subscription is handled like one to any other single
// property.
bool IsValueSourceSubscription(const CovTerms& terms) {
  return terms.propertySubscription && terms.monitored.property == PropertyId::valueSource &&
         !terms.monitored.arrayIndex;
}

void CaptureValueSourceCOVBaseline(const ObjectContext& object, BACnetStackCOVSubscription& subscription) {
  const ObjectType type = object.object.GetObjectType();
  // Value_Source becomes the subscription's ordinary value, which is why the object's own
  // monitored value needs a separate slot below.
  if (const auto source = ReadMonitoredValue(object, PropertyId::valueSource)) subscription.SetValue(*source);

  const auto value = ReadMonitoredValue(object, COVMonitoredPropertyOfObjectType(type));
  if (!value)
    Log().Error("#1851: failed to get the Table 13-1 monitored value for the Value_Source subscription baseline");
  // Called even after a failed read, with nothing as the new content.
  subscription.ReplaceValueSourceSlot(ValueSourceSlot::monitoredValue, value);

  // Asking IsEnabled first keeps the error line for a failed read, not for a staging object that
  // lacks the property.
  if (type == ObjectType::staging && object.IsEnabled(PropertyId::presentStage)) {
    const auto stage = ReadMonitoredValue(object, PropertyId::presentStage);
    if (!stage) Log().Error("#2387: failed to get Present_Stage for the Value_Source subscription baseline");
    subscription.SetPresentStage(stage);
  }

  // Stays empty for an object without a command priority, which is no error; the slot is still
  // replaced below.
  std::optional<BACnetAbstractSyntaxType> priority;
  if (HasCommandPriority(object)) {
    priority = ReadMonitoredValue(object, PropertyId::currentCommandPriority);
    if (!priority)
      Log().Error("#1851: failed to get Current_Command_Priority for the Value_Source subscription baseline");
  }
  subscription.ReplaceValueSourceSlot(ValueSourceSlot::commandPriority, priority);
}

// Stops at the first difference found. A read that fails does not count as a change, so a passing
// fault triggers no notification. Value_Source itself is not compared here.
bool HasValueSourceBaselineChanged(const ObjectContext& object, const BACnetStackCOVSubscription& subscription) {
  if (const auto value = ReadMonitoredValue(object, COVMonitoredPropertyOfObjectType(object.object.GetObjectType()))) {
    // The object's increment is read afresh for the check rather than taken from the
    // subscription's terms; null stands for none.
    const auto increment = ReadMonitoredValue(object, PropertyId::covIncrement);
    if (subscription.HasValueSourceMonitoredValueChanged(*value, increment ? &*increment : nullptr)) return true;
  }
  // Without a captured stage there is nothing to compare with, so the read is spared.
  if (subscription.GetPresentStage().IsKnown()) {
    const auto stage = ReadMonitoredValue(object, PropertyId::presentStage);
    if (stage && subscription.GetPresentStage().DiffersFrom(*stage)) return true;
  }
  if (!HasCommandPriority(object)) return false;
  const auto priority = ReadMonitoredValue(object, PropertyId::currentCommandPriority);
  return priority && subscription.HasCurrentCommandPriorityChanged(*priority);
}

}  // namespace BACnetSubscribeCOVProcessorHelper

}  // namespace QVRBACnetStack
