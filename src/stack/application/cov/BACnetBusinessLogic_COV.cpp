/*
 * Decides when COV subscribers have to be told about a property and passes what is due to
 * BACnetStackMessageGenerator. A reported change enters through NotifyCOVSubscribers or
 * UpdateEventStateCOVSubscriptions and ends in the two Update methods, while RunCOVTimers handles
 * expiry and periodic reports. Plain subscriptions are compared and notified one by one through
 * ChangeOfValueCheck; for COV-multiple, the comparison gathers the contexts that are due and their
 * queues are sent afterwards. Both ways work on subscription tables held by the device, and each
 * pass measures everything against a single reading of the clock.
 */
#include "stack/api/BACnetInterface.h"
#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/cov/BACnetSubscribeCOVProcessorHelpers.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/BACnetBusinessLogic.h"

namespace QVRBACnetStack {

namespace {

namespace Helper = BACnetSubscribeCOVProcessorHelper;
using Bucket = BACnetStackActiveCOVSubscriptions::Bucket;
using DueContexts = BACnetStackActiveCOVMultipleSubcriptions::DueContexts;

// Either service is enough, because this one test guards covSubscriptions, where
// propertySubscription in the terms tells the entries apart.
bool ServesCOV(const BACnetDBDevice& device) {
  return device.IsConfirmedServiceSupported(ConfirmedService::subscribeCov) ||
         device.IsConfirmedServiceSupported(ConfirmedService::subscribeCovProperty);
}

bool ServesCOVMultiple(const BACnetDBDevice& device) {
  return device.IsConfirmedServiceSupported(ConfirmedService::subscribeCovPropertyMultiple);
}

// These name the subject of the last event, and the same one may come twice in a row.
bool IsReportedWhenUnchanged(ObjectType type, PropertyId property) {
  // If the same credential reads at the same access point twice, lastAccessPoint keeps its value
  // and a comparison finds nothing; the true returned here becomes the force argument that has the
  // second event reported too.
  if (type == ObjectType::accessCredential) return property == PropertyId::lastAccessPoint;
  return type == ObjectType::accessZone &&
         (property == PropertyId::lastCredentialAdded || property == PropertyId::lastCredentialRemoved);
}

// The property shows in Status_Flags, or is reported together with Present_Value.
bool ConcernsOtherSubscribers(ObjectType type, PropertyId property) {
  using enum PropertyId;
  // Event_State feeds the IN_ALARM flag, Reliability the FAULT flag and Out_Of_Service the flag of
  // its own name, so a change of one can alter the flags sent along with another property.
  if (property == eventState || property == outOfService || property == reliability) return true;
  // The door, staging and load control cases mirror the companion values compared in
  // HasCompanionChanged, so a type added there needs its case here, or its change is not looked at
  // for other properties.
  if (type == ObjectType::accessDoor) return property == doorAlarmState;
  if (type == ObjectType::staging) return property == presentStage;
  return type == ObjectType::loadControl && std::ranges::count(kLoadControlCriteria, property) != 0;
}

// In seconds; 0 for none.
uint32_t ReadCOVPeriod(const ObjectContext& object) {
  uint32_t period = 0;
  // With the property disabled the 0 stays, and IsPeriodOver and both periodic passes then leave
  // the object out.
  if (object.IsEnabled(PropertyId::covPeriod)) {
    BACnetBusinessLogic::GetPropertyUInt(object.callbacks, object.device, object.object, PropertyId::covPeriod, period);
  }
  return period;
}

std::optional<BACnetAbstractSyntaxType> ReadObjectIncrement(const ObjectContext& object, PropertyId monitored) {
  // The increment of the object belongs to Present_Value alone. For another property the empty
  // result leads to a comparison without an increment.
  if (monitored != PropertyId::presentValue) return std::nullopt;
  return ReadMonitoredValue(object, PropertyId::covIncrement);
}

// Leaves `flags` empty for an object that has none.
bool ReadStatusFlags(const ObjectContext& object, std::optional<StatusFlagBits>& flags, const LogSite& site = {}) {
  // Having no flags is no failure: the check goes on, and the empty optional later keeps
  // UpdateCOVSubscriptions from widening the check to other properties.
  if (!object.IsEnabled(PropertyId::statusFlags)) return true;
  std::vector<bool> bits;
  if (!BACnetBusinessLogic::GetPropertyBitstring(object.callbacks, object.device, object.object,
                                                 PropertyId::statusFlags, bits)) {
    return site.Error("Unable to get the status flags");
  }
  flags = ToStatusFlagBits(bits);
  // A wrong length is only logged. The result is still true, so subscribers go on being served
  // with the flags that were delivered.
  if (bits.size() != flags->size()) {
    site.Error(
        "Status_Flags of objectType=[%u], objectInstance=[%u] has [%zu] bits, not [%zu]; the missing flags are "
        "compared as FALSE",
        static_cast<unsigned>(object.object.GetObjectType()), object.GetInstance(), bits.size(), flags->size());
  }
  return true;
}

// Each step of the check is one step of CheckForChangeOfValue to the reader of the log.
using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::CheckForChangeOfValue">;

// Holds an object, as it is at one moment, against what its subscribers were last told, and tells them the news.
struct ChangeOfValueCheck {
  // Deletes the subscriptions that have expired. `occasion` is for the log.
  void CheckBucket(Bucket& bucket, bool force, const char* occasion = "", const LogSite& site = {}) const;
  // False when the value cannot be read.
  bool CheckForChangeOfValue(BACnetStackCOVSubscription& subscription, bool force) const;

  // Empty means that the value is compared without an increment.
  std::optional<BACnetAbstractSyntaxType> GetIncrement(const CovTerms& terms) const;
  bool HasCompanionChanged(BACnetStackCOVSubscription& subscription) const;
  bool IsPeriodOver(BACnetStackCOVSubscription& subscription) const;
  void Notify(BACnetStackCOVSubscription& subscription, const BACnetAbstractSyntaxType& value) const;

  // Object and link layer are held by reference, so a check may not outlive the call that set it
  // up.
  const ObjectContext& object;
  BACnetDataLinkLayer& dataLinkLayer;
  // One moment for expiry, period and last notification time, so that all subscriptions of a pass
  // are judged alike.
  int64_t now;
  std::optional<StatusFlagBits> statusFlags;
};

void ChangeOfValueCheck::CheckBucket(Bucket& bucket, bool force, const char* occasion, const LogSite& site) const {
  // Expired entries go before the loop, so that none is notified after its time and nothing is
  // erased from the bucket while it is being walked.
  std::erase_if(bucket, [&](const auto& entry) { return HasExpired(entry.second.GetTerms().expiryTime, now); });
  for (auto& [process, subscription] : bucket) {
    // A value that cannot be read costs only this subscription its check; the loop goes on with
    // the next one.
    if (CheckForChangeOfValue(subscription, force)) continue;
    site.Error("Error occurred when checking %sfor change of value, subscriberProcessIdentifier=[%u]", occasion,
               process);
  }
}

bool ChangeOfValueCheck::CheckForChangeOfValue(BACnetStackCOVSubscription& subscription, bool force) const {
  const CovTerms& terms = subscription.GetTerms();
  // Read anew for each subscription, because a bucket is keyed by object and property only and its
  // entries can name different array indexes.
  const auto value = ReadMonitoredValue(object, terms.monitored.property, terms.monitored.arrayIndex);
  if (!value) return Here().Error("Unable to get the value for checking COV");

  // Both tests run whatever the other finds, because each keeps what is about to be reported.
  const auto increment = GetIncrement(terms);
  bool changed = subscription.HasValueChanged(*value, statusFlags, increment ? &*increment : nullptr);
  // The |= evaluates its right side even when changed is already true. With || the companion would
  // be skipped, and its old baseline would bring a second notification at the next check.
  changed |= HasCompanionChanged(subscription);

  // IsPeriodOver stands last because it may start a period. When an earlier condition holds it is
  // not called, and Notify sets the time itself.
  if (changed || force || subscription.IsInitialNotificationPending() || IsPeriodOver(subscription)) {
    Notify(subscription, *value);
  }
  return true;
}

std::optional<BACnetAbstractSyntaxType> ChangeOfValueCheck::GetIncrement(const CovTerms& terms) const {
  // An increment given by the subscriber wins over the one of the object: with 0.5 in the terms
  // and a COV_Increment of 2, the comparison uses 0.5.
  if (!terms.covIncrement) return ReadObjectIncrement(object, terms.monitored.property);
  BACnetAbstractSyntaxType increment;
  if (increment.Emplace<BACnetPrimitiveREAL>(*terms.covIncrement)) return increment;
  Here().Error("Failed to insert covIncrement value (allocation or insert failure)");
  return std::nullopt;
}

// The further criteria that Table 13-1 gives some object types.
bool ChangeOfValueCheck::HasCompanionChanged(BACnetStackCOVSubscription& subscription) const {
  const CovTerms& terms = subscription.GetTerms();
  const ObjectType type = terms.monitored.GetObjectType();
  bool changed = false;
  // The types differ in which subscriptions count: any for an access door, those to Present_Value
  // for staging, and those not made for a single property for load control. A companion that
  // cannot be read counts as unchanged.
  if (type == ObjectType::accessDoor) {
    const auto alarmState = ReadMonitoredValue(object, PropertyId::doorAlarmState);
    changed = alarmState && subscription.HasAccessDoorValueChanged(*alarmState);
  } else if (type == ObjectType::staging && terms.monitored.property == PropertyId::presentValue) {
    const auto stage = ReadMonitoredValue(object, PropertyId::presentStage);
    changed = stage && subscription.HasStagingPresentStageChanged(*stage);
  } else if (type == ObjectType::loadControl && !terms.propertySubscription) {
    const auto criteria = Helper::GetLoadControlCriteria(object);
    changed = criteria && subscription.HasLoadControlCriteriaChanged(*criteria);
  }
  // The Value_Source test may be skipped once changed is set, since Notify captures that baseline
  // itself.
  return changed ||
         (Helper::IsValueSourceSubscription(terms) && Helper::HasValueSourceBaselineChanged(object, subscription));
}

// Starts the period when none runs, or the clock has gone back.
bool ChangeOfValueCheck::IsPeriodOver(BACnetStackCOVSubscription& subscription) const {
  if (subscription.GetTerms().monitored.property != PropertyId::presentValue) return false;
  const uint32_t period = ReadCOVPeriod(object);
  if (period == 0) return false;
  const int64_t last = subscription.GetLastNotificationTime();
  // With a period of 60 and a last notification at 1000, this is false at 1059 and true at 1060.
  if (last != 0 && last <= now) return last + period <= now;
  // If last is 2000 and the clock now says 1500, counting restarts at 1500; otherwise nothing
  // periodic would be sent until 2060.
  subscription.SetLastNotificationTime(now);
  return false;
}

void ChangeOfValueCheck::Notify(BACnetStackCOVSubscription& subscription, const BACnetAbstractSyntaxType& value) const {
  // Whatever caused this notification, the COV period starts over from here.
  subscription.SetLastNotificationTime(now);
  subscription.SetInitialNotificationPending(false);
  if (Helper::IsValueSourceSubscription(subscription.GetTerms())) {
    Helper::CaptureValueSourceCOVBaseline(object, subscription);
  }
  // SendCOVNotification is handed the subscription and not the value, so the value has to be
  // stored before the call.
  if (!subscription.SetValue(value)) Here().Error("failed to store the value being reported");
  BACnetStackMessageGenerator::SendCOVNotification(object.callbacks, object.device, dataLinkLayer, subscription);
}

// True when it found a subscription due.
bool RunCOVPeriodCheck(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                       BACnetDataLinkLayer& dataLinkLayer, int64_t now) {
  BACnetStackActiveCOVSubscriptions& subscriptions = device.GetTables().covSubscriptions;
  // The table decides here whether a pass is due at this time; on false no object is read.
  if (!subscriptions.SetLastCOVPeriodCheckTime(now)) return false;
  bool updated = false;
  // The update called below may erase expired entries inside a bucket, but the buckets themselves
  // have to stay while this loop walks them.
  for (const auto& [key, bucket] : subscriptions.GetBuckets()) {
    if (key.second != PropertyId::presentValue) continue;
    const ObjectContext object{device, callbacks, key.first};
    const uint32_t period = ReadCOVPeriod(object);
    // Only a first sieve: one hit sends the whole bucket to UpdateCOVSubscriptions, where
    // IsPeriodOver decides again for each subscription.
    const auto isDue = [&](const auto& entry) {
      return !IsWithinPeriod(entry.second.GetLastNotificationTime(), period, now);
    };
    if (period == 0 || std::ranges::none_of(bucket, isDue)) continue;
    BACnetBusinessLogic::UpdateCOVSubscriptions(object, dataLinkLayer, PropertyId::presentValue);
    updated = true;
  }
  return updated;
}

// COV-multiple

void SendDueContexts(BACnetDBDevice& device, BACnetDataLinkLayer& dataLinkLayer, const DueContexts& due, int64_t now) {
  // The list holds plain pointers into the table, so it has to be used up before a context is
  // removed. Each queue goes by reference, and the generator takes out what it moves into a
  // notification.
  for (BACnetStackCOVMultipleContextValue* context : due) {
    const CovMultipleTerms& terms = context->GetTerms();
    BACnetStackMessageGenerator::SendCOVNotificationMultiple(device, dataLinkLayer, terms.subscriber,
                                                             GetTimeRemaining(terms.expiryTime, now),
                                                             context->GetNotificationQueue());
  }
}

}  // namespace

// The COV-multiple counterpart of RunCOVPeriodCheck. Present_Value is read once for each object
// with a period, and CheckCOVPeriod picks the contexts for which it is due.
static void RunCOVPeriodNotifications(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                      BACnetDataLinkLayer& dataLinkLayer, int64_t now) {
  // The read is the periodic update's, which this pass runs for each object that has a period.
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::UpdateCOVMultipleSubscriptions">;
  BACnetStackActiveCOVMultipleSubcriptions& subscriptions = device.GetTables().covMultipleSubscriptions;
  if (!subscriptions.SetLastCOVPeriodCheckTime(now)) return;
  for (const BACnetObjectIdentifier identifier : subscriptions.CollectPresentValueObjects()) {
    const ObjectContext object{device, callbacks, identifier};
    const uint32_t period = ReadCOVPeriod(object);
    if (period == 0) continue;
    const auto value = ReadMonitoredValue(object, PropertyId::presentValue);
    if (!value) {
      Here().Error("Failed to get the updated value");
      continue;
    }
    // The list is new for each object and is sent before the next object is read, so a context
    // watching two such objects can get two notifications.
    DueContexts due;
    subscriptions.CheckCOVPeriod(identifier, *value, period, now, due);
    SendDueContexts(device, dataLinkLayer, due, now);
  }
}

// The two kinds of subscription live in separate tables, so a device that serves both has the same
// change looked up in each.
void BACnetBusinessLogic::NotifyCOVSubscribers(const ObjectContext& object, BACnetDataLinkLayer& dataLinkLayer,
                                               PropertyId property) {
  if (ServesCOV(object.device)) UpdateCOVSubscriptions(object, dataLinkLayer, property);
  if (ServesCOVMultiple(object.device)) UpdateCOVMultipleSubscriptions(object, dataLinkLayer, property);
}

void BACnetBusinessLogic::UpdateCOVSubscriptions(const ObjectContext& object, BACnetDataLinkLayer& dataLinkLayer,
                                                 PropertyId property) {
  // Without a clock neither expiry nor the COV period can be judged, so nothing is compared.
  if (!object.callbacks.CallbackGetSystemTime) {
    Log().Error("CallbackGetSystemTime does not exist");
    return;
  }
  std::optional<StatusFlagBits> statusFlags;
  // Without readable flags the whole update is given up, before a baseline is touched.
  if (!ReadStatusFlags(object, statusFlags)) return;
  const ChangeOfValueCheck check{object, dataLinkLayer, static_cast<int64_t>(object.callbacks.Now()), statusFlags};

  BACnetStackActiveCOVSubscriptions& subscriptions = object.device.GetTables().covSubscriptions;
  const ObjectType type = object.object.GetObjectType();
  if (Bucket* bucket = subscriptions.GetSubscriptionBucket(object.object, property)) {
    // Only the bucket of the reported property can be forced; the others below are notified on a
    // real difference, a pending first notification or a finished period.
    check.CheckBucket(*bucket, IsReportedWhenUnchanged(type, property));
  } else {
    // Not the end of the update: other properties of the object may still be concerned.
    Log().Notice("No subscriptions for objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
                 static_cast<unsigned>(type), object.GetInstance(), static_cast<unsigned>(property));
  }

  // Take Event_State going to an alarm on an object where only Present_Value is subscribed. No
  // bucket exists for eventState, yet concernsAll is true, so the Present_Value bucket is checked
  // and the changed flags bring a notification.
  const bool concernsAll = statusFlags && ConcernsOtherSubscribers(type, property);
  for (auto& [key, bucket] : subscriptions.GetBucketsOfObject(object.object)) {
    // This bucket has been checked above, with the right force.
    if (key.second == property) continue;
    if (concernsAll) {
      check.CheckBucket(bucket, /*force=*/false);
    } else if (key.second == PropertyId::valueSource) {
      check.CheckBucket(bucket, /*force=*/false, "the Value_Source subscriptions ");
    }
  }
}

void BACnetBusinessLogic::UpdateCOVMultipleSubscriptions(const ObjectContext& object,
                                                         BACnetDataLinkLayer& dataLinkLayer, PropertyId property) {
  if (!object.callbacks.CallbackGetSystemTime) {
    Log().Error("Required callbackGetSystemTime does not exist");
    return;
  }
  BACnetStackActiveCOVMultipleSubcriptions& subscriptions = object.device.GetTables().covMultipleSubscriptions;
  const auto now = static_cast<int64_t>(object.callbacks.Now());
  const bool force = IsReportedWhenUnchanged(object.object.GetObjectType(), property);

  // Whoever reports a change names no array index, so every element that is watched is looked at.
  DueContexts due;
  // If elements 2 and 5 are watched, the loop runs twice. An element that cannot be read is passed
  // over, and the other is still compared.
  for (const std::optional<uint32_t> arrayIndex : subscriptions.CollectArrayIndexes(object.object, property)) {
    const auto value = ReadMonitoredValue(object, property, arrayIndex);
    if (!value) {
      Log().Error("Failed to get the updated value");
      continue;
    }
    const auto increment = ReadObjectIncrement(object, property);
    subscriptions.CheckForChangeOfValue({object.object, property, arrayIndex}, *value,
                                        increment ? increment->GetNumericValue() : std::nullopt, force, now, due);
  }
  // Sent after the loop, so that changes of several elements can share one notification.
  SendDueContexts(object.device, dataLinkLayer, due, now);
}

void BACnetBusinessLogic::UpdateEventStateCOVSubscriptions(const ObjectContext& object) {
  BACnetInterface* stack = object.device.GetInterface();
  // The link layer is reached through the interface, so without one there is no way to send.
  if (!stack) return;
  const DeviceTables& tables = object.device.GetTables();
  // Looking at the count first spares a device without subscriptions the reads that an update
  // makes.
  if (ServesCOV(object.device) && tables.covSubscriptions.GetSubscriptionCount() != 0) {
    UpdateCOVSubscriptions(object, stack->GetDataLinkLayer(), PropertyId::eventState);
  }
  if (ServesCOVMultiple(object.device) && !tables.covMultipleSubscriptions.IsEmpty()) {
    UpdateCOVMultipleSubscriptions(object, stack->GetDataLinkLayer(), PropertyId::eventState);
    // COV-multiple compares one property per call, so Status_Flags needs a call of its own.
    // UpdateCOVSubscriptions reaches the other properties itself through ConcernsOtherSubscribers.
    UpdateCOVMultipleSubscriptions(object, stack->GetDataLinkLayer(), PropertyId::statusFlags);
  }
}

bool BACnetBusinessLogic::RunCOVTimers(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                       BACnetDataLinkLayer& dataLinkLayer, int64_t now) {
  bool worked = false;
  if (ServesCOV(device)) {
    // Runs ahead of the period check, so that expired subscriptions do not make an object look
    // due.
    device.GetTables().covSubscriptions.RemoveExpiredSubscriptions(now);
    worked = RunCOVPeriodCheck(callbacks, device, dataLinkLayer, now);
  }
  if (!ServesCOVMultiple(device)) return worked;

  DueContexts due;
  // The contexts found here are sent only after the periodic pass, so nothing in between may
  // remove a context from the table.
  device.GetTables().covMultipleSubscriptions.Loop(now, due);
  RunCOVPeriodNotifications(callbacks, device, dataLinkLayer, now);
  SendDueContexts(device, dataLinkLayer, due, now);
  return worked || !due.empty();
}

}  // namespace QVRBACnetStack
