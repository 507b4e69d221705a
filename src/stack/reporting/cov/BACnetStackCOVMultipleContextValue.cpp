/*
 * Decides for one subscriber which values are worth a notification and how long they may wait. A
 * reference compares a new value with the one it has stored; the context copies a chosen value
 * into its queue and answers whether to send now. Changes without a timestamp are due at once,
 * while timestamped ones gather until a shared deadline or a full queue.
 */
#include "stack/reporting/cov/BACnetStackCOVMultipleContextValue.h"

#include <algorithm>

namespace QVRBACnetStack {

using Reference = BACnetStackCOVMultipleContextValue::Reference;

// A true result also stores the value, so small changes add up against the stored one. For a
// number with an increment of 5 and 20 stored, 23 is neither reported nor stored, and 26 then
// differs by 6 and is both.
bool BACnetStackCOVMultipleContextValueCOVReference::HasValueChanged(const BACnetAbstractSyntaxType& value,
                                                                     std::optional<double> objectIncrement) {
  if (!IsWorthReporting(value, objectIncrement)) return false;
  SetValue(value);
  return true;
}

bool BACnetStackCOVMultipleContextValueCOVReference::IsWorthReporting(const BACnetAbstractSyntaxType& value,
                                                                      std::optional<double> objectIncrement,
                                                                      LogSite site) const {
  if (!value_.IsKnown()) return true;
  if (!value_.DiffersFrom(value)) return false;

  std::optional<double> increment = terms_.covIncrement;
  // The subscriber's own increment wins; the object's applies to presentValue only. Without
  // either, a difference of any size is reported.
  if (!increment && terms_.monitored.property == PropertyId::presentValue) increment = objectIncrement;
  if (!increment) return true;

  if (const std::optional<Datatype> datatype = GetCOVIncrementDatatype(terms_.monitored)) {
    const std::optional<bool> changed = CompareNumericChange(value_.Get(), value, *datatype, *increment);
    if (!changed) return site.Error("current or updated numeric value does not exist");
    return *changed;
  }
  const std::optional<Datatype> elements = GetElementCOVIncrementDatatype(terms_.monitored);
  // Properties to which no increment applies are reported on any difference, and so are arrays
  // whose comparison gives no answer.
  return !elements || HasArrayValueChanged(value_.Get(), value, *elements, *increment).value_or(true);
}

bool BACnetStackCOVMultipleContextValueCOVReference::SetValue(const BACnetAbstractSyntaxType& value) {
  return value_.Store(value, "Out of memory when cloning the COV reference value");
}

void BACnetStackCOVMultipleContextValue::Refresh(const CovMultipleTerms& terms) {
  // Only a shorter delay moves the deadline, so waiting changes are not put off. With the first
  // change at 100 and a deadline of 130, a new delay of 10 gives min(130, 110) = 110. The test
  // needs the old delay, so the terms are replaced last.
  if (terms.maxNotificationDelay < terms_.maxNotificationDelay && HasQueuedNotifications()) {
    queue_.SetSendDeadline(
        std::min(queue_.GetSendDeadline(), queue_.GetEarliestChangeTime() + terms.maxNotificationDelay));
  }
  terms_ = terms;
}

void BACnetStackCOVMultipleContextValue::HandleTimeChange(int64_t seconds) {
  ShiftTime(terms_.expiryTime, seconds);
  // 0 means that no deadline is set, and shifting it would make one up.
  if (queue_.GetSendDeadline() != 0) queue_.SetSendDeadline(queue_.GetSendDeadline() + seconds);
}

// The span and pointers into it go stale once a reference of the object is added or removed, since
// the elements may move.
std::span<Reference> BACnetStackCOVMultipleContextValue::GetReferences(BACnetObjectIdentifier object) {
  const auto entry = references_.find(object);
  return entry == references_.end() ? std::span<Reference>() : entry->second;
}

Reference* BACnetStackCOVMultipleContextValue::FindCovReference(const MonitoredProperty& monitored) {
  for (Reference& reference : GetReferences(monitored.object)) {
    if (reference.GetTerms().monitored == monitored) return &reference;
  }
  return nullptr;
}

bool BACnetStackCOVMultipleContextValue::AddOrUpdateCovReference(const CovReferenceTerms& terms) {
  if (Reference* existing = FindCovReference(terms.monitored)) {
    existing->SetTerms(terms);
    return true;
  }
  const BACnetObjectIdentifier object = terms.monitored.object;
  if (TryAllocate([&] { references_[object].emplace_back(terms); })) return true;
  // Indexing may have made an empty entry before the memory ran out. It must not stay, as an
  // object is kept only while it has references.
  if (GetReferences(object).empty()) references_.erase(object);
  return Log().Error("Out of memory when adding a COV reference for objectType=[%u], objectInstance=[%u]",
                     static_cast<unsigned>(object.GetObjectType()), object.GetInstance());
}

void BACnetStackCOVMultipleContextValue::RemoveCovReference(const MonitoredProperty& monitored) {
  const auto entry = references_.find(monitored.object);
  if (entry == references_.end()) return;
  // Changes already queued go too, so none is sent later for a cancelled reference.
  queue_.RemoveReferenceNotifications(monitored);
  std::erase_if(entry->second, [&](const Reference& reference) { return reference.GetTerms().monitored == monitored; });
  if (entry->second.empty()) references_.erase(entry);
}

bool BACnetStackCOVMultipleContextValue::QueueReferenceNotification(Reference& reference,
                                                                    const BACnetAbstractSyntaxType& value,
                                                                    int64_t now) {
  const CovReferenceTerms& terms = reference.GetTerms();
  AddNotification(terms.monitored, value, terms.timestamped ? now : 0);
  reference.SetLastNotificationTime(now);
  if (!terms.timestamped) return true;

  const size_t waiting = queue_.GetCount();
  // Only the first waiting change sets the deadline, so later ones cannot postpone it: with a
  // delay of 10, changes at 100 and 105 are both due at 110.
  if (waiting == 1) queue_.SetSendDeadline(now + terms_.maxNotificationDelay);
  return waiting >= kMaxWaitingChanges;
}

bool BACnetStackCOVMultipleContextValue::AddNotification(const MonitoredProperty& monitored,
                                                         const BACnetAbstractSyntaxType& value, int64_t timeOfChange) {
  // The queue gets its own copy, so the caller's value need not outlive the call.
  auto clone = CloneValue(value);
  if (!clone) return Log().Error("failed to clone changedValue into queuedCovNotification");
  if (queue_.InsertCOVQueuedNotificationAndTakeControl({monitored, std::move(clone), timeOfChange})) return true;
  return Log().Error("failed to insert the queuedCovNotification into the notification queue");
}

}  // namespace QVRBACnetStack
