/*
 * Decides when a log takes its samples and reads the values to be logged. Tick asks IsLoggingDue
 * at most once per second, or sooner after a trigger, and then calls the derived log's
 * RunTrendLog, which uses TakeSample. The type, interval and alignment setters clear lastLogTime_
 * when the timing changes, so IsPollDue starts afresh. RunTrendLog may call the host, which may
 * remove the log, so IsGone has to be asked before members are used again.
 */
#include "stack/objects/logs/SamplingLog.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {
namespace {

constexpr int64_t kHundredthsPerSecond = 100;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kHundredthsPerDay = 24 * 60 * kSecondsPerMinute * kHundredthsPerSecond;

}  // namespace

// Timing

bool SamplingLog::SetLoggingType(LoggingType type) {
  // Refused before anything is changed, for values past the last known type and for
  // change-of-value logging where the derived log does not offer it.
  if (type > LoggingType::triggered || (type == LoggingType::cov && !CanLogOnChange())) return false;
  if (std::exchange(loggingType_, type) == type) return true;
  // Runs only when the type really changes, so writing the current type again keeps a configured
  // interval.
  logInterval_ = type == LoggingType::polled ? kDefaultLogInterval : 0;
  lastLogTime_.reset();
  return true;
}

bool SamplingLog::SetLogInterval(uint32_t hundredths) {
  if (loggingType_ == LoggingType::triggered) return false;
  // An interval of 0 means logging on change, so a log that cannot do that refuses it. This also
  // keeps 0 out of polled logs, where IsPollDue and GetAlignedPeriod divide by the interval. It
  // has to precede the store below, because a change of type overwrites logInterval_.
  if (!SetLoggingType(hundredths == 0 ? LoggingType::cov : LoggingType::polled)) return false;
  if (std::exchange(logInterval_, hundredths) != hundredths) lastLogTime_.reset();
  return true;
}

void SamplingLog::SetAlignment(bool alignIntervals, uint32_t intervalOffset) {
  // Turning alignment off keeps the last time, so the running interval is completed.
  if (alignIntervals && (!alignIntervals_ || intervalOffset != intervalOffset_)) lastLogTime_.reset();
  alignIntervals_ = alignIntervals;
  intervalOffset_ = intervalOffset;
}

bool SamplingLog::IsLoggingDue(int64_t now, BACnetUtcOffsetSource& utcOffset) {
  // The trigger is used up even if logging turns out to be disabled; it must not cause a record
  // later, when the log is enabled again.
  const bool triggered = std::exchange(trigger_, false);
  // ShouldLog comes first because it also keeps the disabled flag and its status records up to
  // date, which is needed even when there is nothing to sample.
  if (!ShouldLog(now, utcOffset) || !HasSomethingToSample()) {
    lastLogTime_.reset();
    return false;
  }
  if (loggingType_ == LoggingType::polled) return IsPollDue(now, utcOffset);
  return loggingType_ == LoggingType::cov || triggered;
}

bool SamplingLog::IsPollDue(int64_t now, BACnetUtcOffsetSource& utcOffset) {
  // Only an interval that divides a day can keep step with the clock.
  if (alignIntervals_ && kHundredthsPerDay % logInterval_ == 0) {
    const LogTime time{now, utcOffset.GetUtcOffset()};
    // Starting from one second ago makes the first record wait for a boundary, unless one was
    // crossed in this very second.
    if (!lastLogTime_) lastLogTime_ = LogTime{now - 1, time.utcOffset};
    // Any difference counts, so a skipped second or a clock that was set back into another period
    // still gives a record.
    return GetAlignedPeriod(time) != GetAlignedPeriod(*lastLogTime_);
  }
  // A clock that was set back must not hold up the log until it has caught up.
  if (!lastLogTime_ || now < lastLogTime_->now) return true;
  // An interval of 250 is not due after 2 seconds (200) but is after 3 (300).
  return (now - lastLogTime_->now) * kHundredthsPerSecond >= logInterval_;
}

int64_t SamplingLog::GetAlignedPeriod(LogTime time) const {
  // The offset is in minutes and is subtracted to get local time. With now = 18900 and an offset
  // of 300, local time is 900 seconds or 90000 hundredths; an interval of 90000 puts that in
  // period 1, and the second before it in period 0.
  const int64_t local = (time.now - time.utcOffset * kSecondsPerMinute) * kHundredthsPerSecond;
  // Only the remainder of the offset shifts the boundaries: 100000 with an interval of 90000 moves
  // them by 10000, or 100 seconds.
  return (local - intervalOffset_ % logInterval_) / logInterval_;
}

void SamplingLog::Tick(const ObjectContext& context, DeviceTick& tick) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::Loop">;
  const int64_t now = tick.Now();
  const bool isNewSecond = std::exchange(lastTickedSecond_, now) != now;
  // A trigger gets through within a second that was already ticked, so it need not wait for the
  // next one.
  if ((isNewSecond || trigger_) && IsLoggingDue(now, tick)) {
    HeldLogLines lines;
    if (!RunTrendLog(context, {now, tick.GetUtcOffset()})) Here().Error("Error occurred when trying to log a record");
    // Must come before lastRunLines_ is touched, as that member is gone with the log.
    if (IsGone(context, this)) return;
    lines.DropIfRepeated(lastRunLines_);
  }
  // Outside the condition, because peers' writes and time changes add records between runs too.
  NoteNewRecords(context, tick);
}

// Samples

SamplingLog::Sample SamplingLog::TakeSample(const ObjectContext& context,
                                            const BACnetDeviceObjectPropertyReference& reference) {
  Sample sample;
  BACnetStackErrorContainer error;
  const PropertyRead read{reference.GetPropertyIdentifier(), reference.GetPropertyArrayIndex(), sample.value, error};
  if (BACnetBusinessLogic::GetProperty(context.device, context.callbacks, reference.GetObjectIdentifier(), read)) {
    return sample;
  }
  // Only an outcome of kind error has a class and code to record. Other failures, or none
  // reported, are stored as DEVICE/OTHER, and the flag lets ExplainSubstitute say so.
  sample.isSubstitute = !error.IsSet() || error.GetKind() != OutcomeKind::error;
  sample.failure = sample.isSubstitute ? Sample::Failure{ErrorClass::device, ErrorCode::other}
                                       : Sample::Failure{error.GetErrorClass(), error.GetErrorCode()};
  return sample;
}

void SamplingLog::Sample::ExplainSubstitute(const LogSite& run) const {
  if (!isSubstitute) return;
  run.Error("Error occurred when trying to get the value that cannot be logged; recorded as a DEVICE/OTHER failure");
}

bool SamplingLog::IsGone(const ObjectContext& context, const ObjectState* log) {
  // Compares addresses without following the log pointer, which may already be dangling. The
  // device itself must still exist.
  return context.device.FindState(context.object) != log;
}

BACnetDeviceObjectPropertyReference SamplingLog::MakeEmptyReference() {
  // Fills the places that a list gains when a peer enlarges it; without an instance it names no
  // real object.
  return {ObjectType::analogInput, BACnetObjectIdentifier::kNoInstance, PropertyId::presentValue};
}

// Properties

PropertyResult SamplingLog::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::loggingType:
      return read.Answer<BACnetLoggingType>(loggingType_);
    case PropertyId::logInterval:
      return read.Answer<BACnetPrimitiveUINT>(logInterval_);
    case PropertyId::alignIntervals:
      return read.Answer<BACnetPrimitiveBOOL>(alignIntervals_);
    case PropertyId::intervalOffset:
      return read.Answer<BACnetPrimitiveUINT>(intervalOffset_);
    case PropertyId::trigger:
      return read.Answer<BACnetPrimitiveBOOL>(trigger_);
    default:
      return LogObject::ReadGenerated(context, read);
  }
}

PropertyResult SamplingLog::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  // Applies to each write, including those passed on to LogObject, so its fallback to the C
  // library's clock is not reached from here.
  if (!context.callbacks.CallbackGetSystemTime) {
    return Abort({write.error, AsPropertyWrite()}, AbortReason::other, "get system time callback does not exist");
  }
  switch (write.property) {
    case PropertyId::logDeviceObjectProperty:
      return WriteReferences(context, write);
    case PropertyId::loggingType:
      return WriteLoggingType(write);
    case PropertyId::logInterval:
      return WriteLogInterval(write);
    case PropertyId::alignIntervals:
      return WriteAlignIntervals(write);
    case PropertyId::intervalOffset:
      return WriteIntervalOffset(write);
    case PropertyId::trigger:
      return WriteTrigger(write);
    default:
      return LogObject::WriteGenerated(context, write);
  }
}

PropertyResult SamplingLog::WriteLoggingType(const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!written) return RefuseDatatype(write, "loggingType", AsPropertyWrite());
  if (!SetLoggingType(LoggingType{written->GetValue()})) return write.Refuse(ErrorCode::valueOutOfRange);
  return PropertyResult::served;
}

PropertyResult SamplingLog::WriteLogInterval(const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!written) return RefuseDatatype(write, "logInterval", AsPropertyWrite());
  if (SetLogInterval(written->GetValue())) return PropertyResult::served;
  // A refused SetLogInterval leaves the type as it was, so the type still tells the reason:
  // triggered logs have no interval to write, and otherwise the value was 0 on a log that cannot
  // log on change.
  return write.Refuse(loggingType_ == LoggingType::triggered ? ErrorCode::writeAccessDenied
                                                             : ErrorCode::valueOutOfRange);
}

PropertyResult SamplingLog::WriteAlignIntervals(const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!written) return RefuseDatatype(write, "alignIntervals", AsPropertyWrite());
  // Passes the stored offset along, so that SetAlignment sees just the one change.
  SetAlignment(written->GetValue(), intervalOffset_);
  return PropertyResult::served;
}

PropertyResult SamplingLog::WriteIntervalOffset(const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!written) return RefuseDatatype(write, "intervalOffset", AsPropertyWrite());
  SetAlignment(alignIntervals_, written->GetValue());
  return PropertyResult::served;
}

// The next tick takes the record, and sets Trigger back.
PropertyResult SamplingLog::WriteTrigger(const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!written) return RefuseDatatype(write, "trigger", AsPropertyWrite());
  // FALSE is accepted for every logging type and does not take back a trigger that is still
  // waiting.
  if (!written->GetValue()) return PropertyResult::served;
  if (loggingType_ != LoggingType::triggered) return write.Refuse(ErrorCode::notConfiguredForTriggeredLogging);
  trigger_ = true;
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
