/*
 * Holds the terms of one subscription and the baselines against which later values are measured. A
 * test compares a new value with its baseline and, except for the two Value_Source tests, stores
 * the value when it differs, so asking twice with the same value finds a change once. Small drifts
 * are not stored and therefore add up until they reach the increment. A baseline is replaced after
 * its copy has succeeded, so a failed test leaves it to find the change again.
 */
#include "stack/reporting/cov/BACnetStackCOVSubscription.h"

#include <algorithm>

namespace QVRBACnetStack {

bool BACnetStackCOVSubscription::SetCOVSubscription(const CovTerms& terms, const BACnetAbstractSyntaxType& value,
                                                    std::optional<StatusFlagBits> statusFlags) {
  // Storing the value is the one step that can fail, so it comes before the terms are touched.
  if (!SetValue(value)) return Log().Error("failed to set the value");
  terms_ = terms;
  statusFlags_ = statusFlags;
  lastNotificationTime_ = 0;
  return true;
}

// The increment, the expiry time and the wish for confirmed notifications are left out, so a
// request that differs in these refreshes the subscription instead of making a second one.
bool BACnetStackCOVSubscription::Matches(const CovTerms& terms) const {
  return terms_.subscriber.processIdentifier == terms.subscriber.processIdentifier &&
         terms_.propertySubscription == terms.propertySubscription && terms_.monitored == terms.monitored &&
         IsSameSubscriber(terms_.subscriber.address, terms.subscriber.address);
}

bool BACnetStackCOVSubscription::SetValue(const BACnetAbstractSyntaxType& value) {
  return value_.Store(value, "Out of memory when cloning the COV subscription value");
}

void BACnetStackCOVSubscription::HandleTimeChange(int64_t seconds) {
  // Shifting by the same amount as the clock keeps the remaining lifetime: an expiry at 1000 with
  // the clock at 400 becomes 1100 and 500 after a shift of 100. A time of 0 stays 0.
  ShiftTime(terms_.expiryTime, seconds);
  ShiftTime(lastNotificationTime_, seconds);
}

bool BACnetStackCOVSubscription::HasValueChanged(const BACnetAbstractSyntaxType& value,
                                                 std::optional<StatusFlagBits> statusFlags,
                                                 const BACnetAbstractSyntaxType* increment) {
  if (!value_.IsKnown()) return Log().Error("current value does not exist");
  // With a baseline of 20.0 and an increment of 1.0, 20.6 is neither reported nor stored, and a
  // following 21.0 is reported because it is still measured from 20.0.
  const bool valueChanged = HasPropertyValueChangedFrom(terms_.monitored, value_.Get(), value, increment);
  if (valueChanged && !SetValue(value)) return Log().Error("failed to set the updated value");

  // The flags are checked even when the value has changed, so that one notification covers both;
  // otherwise the next test would report the flags again. If either side has no flags, they cannot
  // differ.
  const bool flagsChanged = statusFlags_ && statusFlags && statusFlags_ != statusFlags;
  if (flagsChanged) statusFlags_ = statusFlags;
  return valueChanged || flagsChanged;
}

bool BACnetStackCOVSubscription::HasAccessDoorValueChanged(const BACnetAbstractSyntaxType& alarmState) {
  if (!doorAlarmState_.DiffersFrom(alarmState)) return false;
  if (!SetDoorAlarmState(alarmState)) return Log().Error("failed to set the updated door alarm state");
  return true;
}

bool BACnetStackCOVSubscription::SetDoorAlarmState(const BACnetAbstractSyntaxType& alarmState) {
  return doorAlarmState_.Store(alarmState, "failed to clone the door alarm state");
}

bool BACnetStackCOVSubscription::HasStagingPresentStageChanged(const BACnetAbstractSyntaxType& stage) {
  if (!presentStage_.DiffersFrom(stage)) return false;
  return presentStage_.Store(stage, "failed to set the updated present stage");
}

bool BACnetStackCOVSubscription::SetPresentStage(const std::optional<BACnetAbstractSyntaxType>& stage) {
  if (stage) return presentStage_.Store(*stage, "failed to clone the present stage");
  // Without a baseline, HasStagingPresentStageChanged finds no change until a stage is set again.
  presentStage_.Clear();
  return true;
}

bool BACnetStackCOVSubscription::HasLoadControlCriteriaChanged(const LoadControlCriteria& criteria) {
  // The ranges count as equal when no pair differs, and a criterion without a baseline counts as
  // not differing. One changed criterion is enough to store all four anew.
  if (std::ranges::equal(loadControlCriteria_, criteria, std::not_fn(&CovBaseline::DiffersFrom))) return false;
  if (!SetLoadControlCriteria(&criteria)) return Log().Error("failed to set the updated Load Control criteria");
  return true;
}

bool BACnetStackCOVSubscription::SetLoadControlCriteria(const LoadControlCriteria* criteria) {
  // The copies are collected apart, so that a failure at the third one leaves the four old
  // baselines as they were. For null the loop is skipped and the empty set replaces them.
  decltype(loadControlCriteria_) replacement;
  for (size_t index = 0; criteria && index < criteria->size(); ++index) {
    if (!replacement[index].Store((*criteria)[index], "failed to clone a Load Control COV criterion")) return false;
  }
  loadControlCriteria_ = std::move(replacement);
  return true;
}

bool BACnetStackCOVSubscription::HasValueSourceMonitoredValueChanged(const BACnetAbstractSyntaxType& value,
                                                                     const BACnetAbstractSyntaxType* increment) const {
  if (!monitoredValue_.IsKnown()) return false;
  const BACnetObjectIdentifier object = terms_.monitored.object;
  // The subscription itself names Value_Source, so the property to compare is derived from the
  // object's type. An increment without a numeric value is passed as null; passed on as it is, it
  // would make the comparison of a numeric Present_Value fail and hide the change.
  return HasPropertyValueChangedFrom({object, COVMonitoredPropertyOfObjectType(object.GetObjectType())},
                                     monitoredValue_.Get(), value,
                                     increment && increment->GetNumericValue() ? increment : nullptr);
}

bool BACnetStackCOVSubscription::ReplaceValueSourceSlot(ValueSourceSlot slot,
                                                        const std::optional<BACnetAbstractSyntaxType>& value) {
  CovBaseline& baseline = slot == ValueSourceSlot::monitoredValue ? monitoredValue_ : commandPriority_;
  if (value) return baseline.Store(*value, "Out of memory when cloning a Value_Source COV subscription slot");
  baseline.Clear();
  return true;
}

}  // namespace QVRBACnetStack
