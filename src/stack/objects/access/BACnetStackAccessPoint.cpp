/*
 * Keeps the latest access event of a point, together with its lockout, failed attempts and threat
 * level. Ticks and property writes change this state, and FireAccessEvent replaces the event
 * record, adding it to a list while recording is on. Firing reports nothing by itself: the caller
 * hands the event to reporting and then reports the properties, before another event overwrites
 * the record. Reads are answered from the live state first and then from the settings.
 */
#include "stack/objects/access/BACnetStackAccessPoint.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/EventReporting.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {
namespace {

constexpr uint64_t kMillisecondsPerSecond = 1000;
constexpr uint32_t kMaxThreatLevel = 100;

// Only times with every field given can be put in order. The hundredths are tested separately from
// the pattern check.
bool IsComplete(const BACnetDateTime& time) {
  return !time.IsPattern() && time.GetTime().GetHundredths() != BACnetPrimitiveCalendarBase::kUnspecified;
}

// The same time where a Date cannot hold the next.
BACnetDateTime OneHundredthAfter(const BACnetDateTime& dateTime) {
  const BACnetPrimitiveTIME& time = dateTime.GetTime();
  // Within a second the hundredths just count up: 10:15:30.42 becomes 10:15:30.43.
  if (time.GetHundredths() < BACnetPrimitiveTIME::kMaxHundredths) {
    return {dateTime.GetDate(),
            BACnetPrimitiveTIME(time.GetHour(), time.GetMinute(), time.GetSecond(), time.GetHundredths() + 1)};
  }
  // At the last hundredth the time moves on by a whole second, and going through a count of
  // seconds takes care of the carry into minutes, hours and the date. From 23:59:59.99 it reaches
  // the next day.
  const std::optional<int64_t> second = dateTime.ToTimeT(0);
  BACnetDateTime next;
  return second && next.DateTimeFromTimeT(*second + 1, 0) ? next : dateTime;
}

// Of the events that the stack fires itself.
BACnetDeviceObjectReference NoCredential() { return {std::nullopt, ObjectType{}, 0}; }

// The credential is not among these; Tick and AdvanceTimers report it themselves.
void ReportEvent(const ObjectContext& context) {
  context.Report(PropertyId::accessEvent);
  context.Report(PropertyId::accessEventTag);
  context.Report(PropertyId::accessEventTime);
}

PropertyResult RefuseDatatype(const PropertyWrite& write, const char* propertyName, const LogSite& site = {}) {
  return Error({write.error, site}, ErrorClass::property, ErrorCode::invalidDataType,
               "BACnetStackAccessPoint::SetProperty - not a valid value for %s", propertyName);
}

}  // namespace

// Events

void BACnetStackAccessPoint::FireAccessEvent(AccessEvent event, const BACnetDateTime& time,
                                             const BACnetDeviceObjectReference& credential) {
  const ReportingScope scope;  // the recording of the event is its work
  // The new record is complete before it replaces the old one, so the tag can be counted on from
  // the old. An invalid time is stored as unspecified.
  event_ = {event, event_.tag + 1, time.IsValid() ? time : UnspecifiedDateTime(), credential};
  if (IsComplete(event_.time)) {
    // Complete times strictly increase, as long as a later one can be expressed. If the last was
    // 10:15:30.42, an event at 10:15:30.42 or at 10:15:29.00 gets 10:15:30.43. After the clock is
    // set back, events keep stepping by a hundredth until it catches up.
    if (lastCompleteEventTime_ && !(*lastCompleteEventTime_ < event_.time)) {
      event_.time = OneHundredthAfter(*lastCompleteEventTime_);
    }
    // Events with incomplete times neither get adjusted nor move this mark, so the next complete
    // one is still compared with the last complete one.
    lastCompleteEventTime_ = event_.time;
  }
  // Comes last, so that the list gets the event with its final time.
  if (recordedEvents_) RecordEvent();
}

void BACnetStackAccessPoint::RecordEvent() {
  // The caller must have checked that recording is on. Making room before the push keeps the list
  // within its maximum, at the cost of the oldest event.
  if (recordedEvents_->size() == kMaxRecordedEvents) {
    Log().Error("access point recorded more than [%u] access events in one request - the oldest is not pushed",
                static_cast<unsigned>(kMaxRecordedEvents));
    recordedEvents_->erase(recordedEvents_->begin());
  }
  // If memory runs out, only the list misses the event; event_ still holds it.
  if (!TryAllocate([&] { recordedEvents_->push_back(event_); })) Log().Error("Out of memory");
}

std::vector<AccessEventRecord> BACnetStackAccessPoint::FinishRecording() {
  // Takes the list and ends the recording in one step. Without a recording, or on a second call,
  // the result is empty.
  return std::exchange(recordedEvents_, std::nullopt).value_or(std::vector<AccessEventRecord>());
}

// Before Access_Event is reported, since that runs the algorithms.
void BACnetStackAccessPoint::HandEventToReporting(const ObjectContext& context) const {
  SetAccessEventContext(context, event_.tag, event_.time, event_.credential);
}

// Lockout and time

void BACnetStackAccessPoint::SetFailedAttempts(uint32_t count) {
  failedAttempts_ = count;
  // Each new count starts its time afresh. With 60 seconds set, a failure after 50 gives the count
  // another 60000 milliseconds. When the time is 0 no timer runs, and the count stands until it is
  // set again.
  failedAttemptsTimer_.Stop();
  if (count != 0 && settings_.failedAttemptsTime != 0) {
    failedAttemptsTimer_.Start(settings_.failedAttemptsTime * kMillisecondsPerSecond);
  }
}

// Fires an event even if the lockout already stood that way, so callers check for a change first.
// Reporting is left to them too.
void BACnetStackAccessPoint::SetLockout(bool lockout, const BACnetDateTime& now) {
  lockout_ = lockout;
  relinquishTimer_.Stop();
  if (!lockout) {
    // Releasing the lockout also forgets the failed attempts and stops their timer.
    SetFailedAttempts(0);
  } else if (settings_.lockoutRelinquishTime != 0) {
    // With a relinquish time of 0 no timer starts, and the lockout lasts until something else
    // releases it.
    relinquishTimer_.Start(settings_.lockoutRelinquishTime * kMillisecondsPerSecond);
  }
  FireAccessEvent(lockout ? AccessEvent::lockoutOther : AccessEvent::lockoutRelinquished, now, NoCredential());
}

void BACnetStackAccessPoint::Tick(const ObjectContext& context, DeviceTick& tick) {
  // Must finish before the out-of-service check. Both can fire an event in the same tick, and the
  // second overwrites the record that the first still has to report.
  AdvanceTimers(context, tick);
  // A host that cannot say tells nothing: neither a change, nor how the point stands at first.
  const std::optional<bool> outOfService = context.ReadHostOutOfService();
  // Without an answer the remembered state stays, so a change that happens meanwhile is noticed
  // once the host answers again.
  if (!outOfService || !NoteOutOfService(*outOfService, tick)) return;
  HandEventToReporting(context);
  ReportEvent(context);
  context.Report(PropertyId::accessEventCredential);
}

void BACnetStackAccessPoint::AdvanceTimers(const ObjectContext& context, DeviceTick& tick) {
  // Taken before anything else, because releasing the lockout sets the count to 0 as well.
  const uint32_t failedAttemptsBefore = failedAttempts_;
  // Presence tells that the time is over; a remainder of 0 counts too.
  const bool relinquishes = relinquishTimer_.Advance(tick.GetElapsedMilliseconds()).has_value();
  if (relinquishes) SetLockout(false, tick.GetLocalDateTime());
  // After a release this timer is already stopped, so the count is cleared by one of the two ways.
  if (failedAttemptsTimer_.Advance(tick.GetElapsedMilliseconds())) failedAttempts_ = 0;

  // Reporting waits until both timers have moved, so that whoever reads the point then finds its
  // final state for this tick.
  if (relinquishes) {
    HandEventToReporting(context);
    context.Report(PropertyId::lockout);
    ReportEvent(context);
    context.Report(PropertyId::accessEventCredential);
  }
  // One report covers both causes, the release and the expired count.
  if (failedAttempts_ != failedAttemptsBefore) context.ReportIfEnabled(PropertyId::failedAttempts);
}

// True when it fired an event. How the point stands at first is none.
bool BACnetStackAccessPoint::NoteOutOfService(bool outOfService, DeviceTick& tick) {
  // On the first answer value_or supplies the new state itself, so the two are equal and nothing
  // fires. After that, true followed by false fires outOfServiceRelinquished.
  if (std::exchange(lastOutOfService_, outOfService).value_or(outOfService) == outOfService) return false;
  FireAccessEvent(outOfService ? AccessEvent::outOfService : AccessEvent::outOfServiceRelinquished,
                  tick.GetLocalDateTime(), NoCredential());
  return true;
}

// References

size_t BACnetStackAccessPoint::ReplaceDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  // Covers the references held in the settings: the doors and both zones. The result adds up what
  // the updates return.
  return UpdateDeviceInstance(settings_.accessDoors, oldInstance, newInstance) +
         settings_.zoneTo.UpdateDeviceInstance(oldInstance, newInstance) +
         settings_.zoneFrom.UpdateDeviceInstance(oldInstance, newInstance);
}

void BACnetStackAccessPoint::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  ReplaceDeviceInstance(oldInstance, newInstance);
}

// Reading

Reliability BACnetStackAccessPoint::GetOwnReliability(const ObjectContext&) const {
  // Policy 0 stands for none being active. Only the settings can bring it in, since a write of 0
  // is refused.
  return settings_.activeAuthenticationPolicy == 0 ? Reliability::configurationError : Reliability::noFaultDetected;
}

// Without a list there is the one policy that the host has built in.
uint32_t BACnetStackAccessPoint::GetNumberOfAuthenticationPolicies() const {
  // An empty list gives 1 and a list of three gives 3, so policy 1 can always be selected.
  return std::max<uint32_t>(1, settings_.authenticationPolicies.size());
}

PropertyResult BACnetStackAccessPoint::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::reliability:
      return ReadReliability(context, read);
    case PropertyId::authenticationStatus:
      // Derived on each read and not stored, so it can't lag behind the out-of-service state.
      return read.Answer<BACnetAuthenticationStatus>(context.IsOutOfService() ? AuthenticationStatus::disabled
                                                                              : AuthenticationStatus::ready);
    case PropertyId::lockout:
      return read.Answer<BACnetPrimitiveBOOL>(lockout_);
    case PropertyId::failedAttempts:
      return read.Answer<BACnetPrimitiveUINT>(failedAttempts_);
    case PropertyId::threatLevel:
      return read.Answer<BACnetPrimitiveUINT>(threatLevel_);
    case PropertyId::accessEvent:
      return read.Answer<BACnetAccessEvent>(event_.event);
    case PropertyId::accessEventTag:
      return read.Answer<BACnetPrimitiveUINT>(event_.tag);
    case PropertyId::accessEventTime:
      return read.Answer<BACnetTimeStamp>(event_.time.GetDate(), event_.time.GetTime());
    case PropertyId::accessEventCredential:
      return read.AnswerCopyOf(event_.credential);
    default:
      return ReadSetting(read);
  }
}

// Where the point reports intrinsically, its alarm-and-event state answers.
PropertyResult BACnetStackAccessPoint::ReadReliability(const ObjectContext& context, const PropertyRead& read) const {
  const Reliability reliability = GetOwnReliability(context);
  // Only a fault is answered here, and only while the point is in service and has no
  // alarm-and-event state. Policy 0 then reads as configurationError; the other cases are
  // declined.
  if (reliability == Reliability::noFaultDetected || context.device.FindAlarmAndEventState(context.object) ||
      context.IsOutOfService()) {
    return PropertyResult::declined;
  }
  return read.Answer<BACnetReliability>(reliability);
}

// The last stop for a read: a property that is neither live state nor a setting is declined.
PropertyResult BACnetStackAccessPoint::ReadSetting(const PropertyRead& read) const {
  switch (read.property) {
    case PropertyId::lockoutRelinquishTime:
      return read.Answer<BACnetPrimitiveUINT>(settings_.lockoutRelinquishTime);
    case PropertyId::maxFailedAttempts:
      return read.Answer<BACnetPrimitiveUINT>(settings_.maxFailedAttempts);
    case PropertyId::failedAttemptsTime:
      return read.Answer<BACnetPrimitiveUINT>(settings_.failedAttemptsTime);
    case PropertyId::activeAuthenticationPolicy:
      return read.Answer<BACnetPrimitiveUINT>(settings_.activeAuthenticationPolicy);
    case PropertyId::numberOfAuthenticationPolicies:
      return read.Answer<BACnetPrimitiveUINT>(GetNumberOfAuthenticationPolicies());
    case PropertyId::authenticationPolicyList:
      return BACnetStackObjectHelpers::GetArrayProperty(read, settings_.authenticationPolicies);
    case PropertyId::accessDoors:
      return BACnetStackObjectHelpers::GetArrayProperty(read, settings_.accessDoors);
    case PropertyId::priorityForWriting:
      return read.Answer<BACnetPrimitiveUINT>(settings_.priorityForWriting);
    case PropertyId::authorizationMode:
      return read.Answer<BACnetAuthorizationMode>(settings_.authorizationMode);
    case PropertyId::occupancyUpperLimitEnforced:
      return read.Answer<BACnetPrimitiveBOOL>(settings_.occupancyUpperLimitEnforced);
    case PropertyId::occupancyLowerLimitEnforced:
      return read.Answer<BACnetPrimitiveBOOL>(settings_.occupancyLowerLimitEnforced);
    case PropertyId::occupancyCountAdjust:
      return read.Answer<BACnetPrimitiveBOOL>(settings_.occupancyCountAdjust);
    case PropertyId::zoneTo:
      return read.AnswerCopyOf(settings_.zoneTo);
    case PropertyId::zoneFrom:
      return read.AnswerCopyOf(settings_.zoneFrom);
    case PropertyId::musterPoint:
      return read.Answer<BACnetPrimitiveBOOL>(settings_.musterPoint);
    default:
      return PropertyResult::declined;
  }
}

// Writing

PropertyResult BACnetStackAccessPoint::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackAccessPoint", "SetProperty", __FILE__};
  switch (write.property) {
    case PropertyId::activeAuthenticationPolicy:
      return WriteActiveAuthenticationPolicy(context, write);
    case PropertyId::lockout:
      return WriteLockout(context, write);
    case PropertyId::threatLevel:
      return WriteThreatLevel(context, write);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackAccessPoint::WriteActiveAuthenticationPolicy(const ObjectContext& context,
                                                                       const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!written) return RefuseDatatype(write, "activeAuthenticationPolicy");
  const uint32_t policy = written->GetValue();
  // Policies are numbered from 1. With no list only 1 is accepted; with three, 1 to 3.
  if (policy == 0 || policy > GetNumberOfAuthenticationPolicies()) {
    return Error(
        write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
        "access point activeAuthenticationPolicy=[%u] is out of range (Number_Of_Authentication_Policies=[%u])", policy,
        GetNumberOfAuthenticationPolicies());
  }
  // A previous 0 meant a configuration error, which this write ends, so the reliability has to be
  // evaluated again. Moving between valid policies doesn't affect it.
  if (std::exchange(settings_.activeAuthenticationPolicy, policy) == 0) {
    context.device.AddPendingReliabilityEvaluation(context.object);
  }
  context.Report(write.property);
  return PropertyResult::served;
}

PropertyResult BACnetStackAccessPoint::WriteLockout(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!written) return RefuseDatatype(write, "lockout");
  // Compared before SetLockout overwrites the state. Writing the value that already stands is
  // served and reported, but fires no event and doesn't restart the relinquish time.
  const bool changes = written->GetValue() != lockout_;
  // Without a local clock the lockout still changes, and the event gets a default time.
  if (changes) SetLockout(written->GetValue(), context.GetLocalDateTime().value_or(BACnetDateTime()));
  context.Report(write.property);
  if (changes) {
    HandEventToReporting(context);
    ReportEvent(context);
    // A release has set the count to 0, so its property may have changed along with the lockout.
    context.ReportIfEnabled(PropertyId::failedAttempts);
  }
  return PropertyResult::served;
}

PropertyResult BACnetStackAccessPoint::WriteThreatLevel(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!written) return RefuseDatatype(write, "threatLevel");
  // The value is unsigned, so only the upper end needs a test: 100 is accepted and 101 refused,
  // leaving the old level in place.
  if (written->GetValue() > kMaxThreatLevel) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "access point threatLevel=[%u] must be 0..100", written->GetValue());
  }
  threatLevel_ = written->GetValue();
  context.Report(write.property);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
