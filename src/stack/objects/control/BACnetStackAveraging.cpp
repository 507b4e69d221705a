/*
 * Samples one property of the local device and keeps the minimum, maximum, average and variance
 * over a sliding window. Each tick asks ReadyToSample, which starts a window when there is none;
 * once a sample is due, RunAveraging reads the value, puts it in a ring buffer, recomputes the
 * statistics and schedules the next point. A new reference, interval or window size goes through
 * RestartWindow, which clears the buffer and leaves the next tick to begin anew. The length of
 * samples_ is the window size, and while it is empty nothing is recorded.
 */
#include "stack/objects/control/BACnetStackAveraging.h"

#include <algorithm>
#include <cmath>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/DeviceTick.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Saturates. `seconds` is not negative.
int64_t Later(int64_t time, int64_t seconds) {
  // Limits the time before adding, as the sum itself could overflow. Near the top of the range the
  // answer is the largest int64_t.
  return std::min(time, std::numeric_limits<int64_t>::max() - seconds) + seconds;
}

std::optional<float> ToSampleValue(const BACnetAbstractSyntaxType& value) {
  if (const auto* boolean = value.GetAs<BACnetPrimitiveBOOL>()) return boolean->GetValue() ? 1.0f : 0.0f;
  if (const auto* enumerated = value.GetAs<BACnetPrimitiveENUM>()) return static_cast<float>(enumerated->GetValue());
  const std::optional<double> number = value.GetNumericValue();
  // A number that a float cannot hold counts as no sample: converting it would be undefined, and
  // one NaN or infinity would spoil the average for the whole window.
  if (!number || std::isnan(*number) || std::abs(*number) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*number);
}

std::optional<float> TakeSample(const ObjectContext& context, const BACnetDeviceObjectPropertyReference& reference) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunAveraging">;  // the device loop's step
  if (!BACnetBusinessLogic::IsLocalDeviceReference(reference, context.device)) {
    Here().Error("%s", reference.IsValid() ? "PANIC - Feature not yet implemented, QVR BACnet Stack does not support "
                                             "averaging of remote device objects"
                                           : "averaging object_property_reference is not valid");
    return std::nullopt;
  }
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  const PropertyRead read{reference.GetPropertyIdentifier(), reference.GetPropertyArrayIndex(), value, error};
  if (!BACnetBusinessLogic::GetProperty(context.device, context.callbacks, reference.GetObjectIdentifier(), read)) {
    return std::nullopt;
  }
  return ToSampleValue(value);
}

// Null, with the error recorded, unless an Unsigned is written.
const BACnetPrimitiveUINT* GetWrittenNumber(const PropertyWrite& write, const char* name) {
  if (const auto* number = write.value.GetAs<BACnetPrimitiveUINT>()) return number;
  return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
               "BACnetStackAveraging::SetProperty - not a valid value for %s", name);
}

constexpr bool IsWindowSize(uint32_t samples) {
  return samples >= 1 && samples <= BACnetStackAveraging::kMaxWindowSamples;
}

}  // namespace

bool BACnetStackAveraging::SetWindow(uint32_t interval, uint32_t samples) {
  // Resizes before anything else changes, so a refused size or a lack of memory leaves the
  // interval and the statistics as they were.
  if (!IsWindowSize(samples) || !TryAllocate([&] { samples_.resize(samples); })) return false;
  windowInterval_ = interval;
  RestartWindow();
  return true;
}

void BACnetStackAveraging::SetObjectPropertyReference(const BACnetDeviceObjectPropertyReference& reference) {
  reference_ = reference;
  // Values of the old property must not mix with those of the new one. Renumbering a device keeps
  // the samples, since the property is still the same.
  RestartWindow();
}

void BACnetStackAveraging::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  reference_.UpdateDeviceInstance(oldInstance, newInstance);
}

// Sampling

void BACnetStackAveraging::Tick(const ObjectContext& context, DeviceTick& tick) {
  if (!ReadyToSample(tick.Now())) return;
  HeldLogLines lines;
  RunAveraging(context, tick.Now(), tick.GetUtcOffset());
  lines.DropIfRepeated(lastSampleLines_);
}

bool BACnetStackAveraging::ReadyToSample(int64_t now) {
  if (now == 0) return Log().Error("BACnetStackAveraging::ReadyToSample - no current time supplied");
  // The sample is further ahead than the grid allows when the clock went back.
  if (!nextSampleTime_ || *nextSampleTime_ > Later(now, GetStep() + 1)) {
    // No sample is taken yet; the first comes one step after the window's start.
    StartWindow(now);
    return false;
  }
  return now >= *nextSampleTime_;
}

void BACnetStackAveraging::RunAveraging(const ObjectContext& context, int64_t now, int32_t utcOffset) {
  // An empty value is recorded too, so a failed read counts as an attempt and pushes an older
  // sample out of a full window.
  RecordSample({TakeSample(context, reference_), now, utcOffset});
  ScheduleNextSample(now);
}

void BACnetStackAveraging::RecordSample(const Sample& sample) {
  if (samples_.empty()) {
    Log().Error("BACnetStackAveraging::RecordSample - buffer is not sized (call SetWindow first)");
    return;
  }
  samples_[writePosition_] = sample;
  // Wraps round to overwrite the oldest sample. In a window of 3, five samples leave the last
  // three held, the write position at 2 and attemptedSamples_ at 3.
  writePosition_ = (writePosition_ + 1) % samples_.size();
  if (attemptedSamples_ < samples_.size()) ++attemptedSamples_;
  RecomputeStatistics();
}

void BACnetStackAveraging::RecomputeStatistics() {
  // Worked out anew from the whole buffer, since the sample that drops out may have been the
  // minimum or maximum.
  statistics_ = {};
  double sum = 0;
  for (const Sample& sample : samples_) {
    if (!sample.value) continue;
    ++statistics_.count;
    sum += *sample.value;
    // An unset minimum compares as infinity, so the first value takes its place. Equal values keep
    // the sample met first in buffer order, which after a wrap need not be the oldest.
    if (*sample.value < statistics_.minimum.value.value_or(kInfinity)) statistics_.minimum = sample;
    if (*sample.value > statistics_.maximum.value.value_or(-kInfinity)) statistics_.maximum = sample;
  }
  if (statistics_.count == 0) return;
  statistics_.average = static_cast<float>(sum / statistics_.count);

  double squares = 0;
  for (const Sample& sample : samples_) {
    if (sample.value) squares += std::pow(double{*sample.value} - statistics_.average, 2);
  }
  // Divides by the count, not the count less one. Values 2, 4 and 6 average 4 and give (4 + 0 + 4)
  // / 3, about 2.67; empty places are left out.
  statistics_.variance = static_cast<float>(squares / statistics_.count);
}

void BACnetStackAveraging::RestartWindow() {
  std::ranges::fill(samples_, Sample{});
  writePosition_ = 0;
  attemptedSamples_ = 0;
  nextSampleTime_.reset();
  RecomputeStatistics();
}

int64_t BACnetStackAveraging::GetInterval() const {
  // Held to 31 bits so that the products with the sample count in ScheduleNextSample stay within
  // 64; the property still reads back as it was written.
  return std::min<int64_t>(windowInterval_, std::numeric_limits<int32_t>::max());
}

int64_t BACnetStackAveraging::GetStep() const {
  // Times are whole seconds, so the step is at least 1. An interval of 10 with 3 samples gives 3.
  return samples_.empty() ? 1 : std::max<int64_t>(GetInterval() / std::ssize(samples_), 1);
}

void BACnetStackAveraging::StartWindow(int64_t now) {
  windowStart_ = now;
  nextSampleTime_ = Later(now, GetStep());
}

// The first point after `now` of the grid: window start + k * interval / Window_Samples.
void BACnetStackAveraging::ScheduleNextSample(int64_t now) {
  const int64_t interval = GetInterval();
  const int64_t count = std::ssize(samples_);
  // Without an interval or a buffer the divisions below would be by zero, and a time before the
  // window's start has no place on the grid; the next sample is then a second away.
  if (interval == 0 || count == 0 || now < windowStart_) {
    nextSampleTime_ = Later(now, 1);
    return;
  }
  // Moves the start to the latest window boundary, so missed points are skipped and not made up.
  // With an interval of 10 and 3 samples from 100, the points are 103, 106 and 110. At 106 the
  // next is 110; a late tick at 125 moves the start to 120 and gives 126.
  const int64_t intoWindow = (now - windowStart_) % interval;
  windowStart_ = now - intoWindow;
  // The window's last point is its end, which is still to come.
  int64_t sampleNumber = intoWindow * count / interval + 1;
  while (sampleNumber * interval / count <= intoWindow) ++sampleNumber;
  nextSampleTime_ = Later(windowStart_, sampleNumber * interval / count);
}

// Properties

PropertyResult BACnetStackAveraging::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::objectPropertyReference:
      return read.AnswerCopyOf(reference_);
    case PropertyId::attemptedSamples:
      return read.Answer<BACnetPrimitiveUINT>(attemptedSamples_);
    case PropertyId::validSamples:
      return read.Answer<BACnetPrimitiveUINT>(statistics_.count);
    case PropertyId::windowInterval:
      return read.Answer<BACnetPrimitiveUINT>(windowInterval_);
    case PropertyId::windowSamples:
      return read.Answer<BACnetPrimitiveUINT>(static_cast<uint32_t>(samples_.size()));
    case PropertyId::minimumValue:
      // With no valid sample the minimum reads as infinity and the maximum as minus infinity.
      return read.Answer<BACnetPrimitiveREAL>(statistics_.minimum.value.value_or(kInfinity));
    case PropertyId::maximumValue:
      return read.Answer<BACnetPrimitiveREAL>(statistics_.maximum.value.value_or(-kInfinity));
    case PropertyId::averageValue:
      return read.Answer<BACnetPrimitiveREAL>(statistics_.average);
    case PropertyId::varianceValue:
      return read.Answer<BACnetPrimitiveREAL>(statistics_.variance);
    case PropertyId::minimumValueTimestamp:
      return AnswerTimeOf(statistics_.minimum, read);
    case PropertyId::maximumValueTimestamp:
      return AnswerTimeOf(statistics_.maximum, read);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackAveraging::AnswerTimeOf(const Sample& sample, const PropertyRead& read) {
  BACnetDateTime time;
  // Uses the offset noted with the sample, so a later change of the UTC offset does not shift its
  // time.
  if (!sample.value || !time.DateTimeFromTimeT(sample.time, sample.utcOffset)) time.SetUnspecified();
  return read.AnswerCopyOf(time);
}

PropertyResult BACnetStackAveraging::WriteGenerated(const ObjectContext&, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackAveraging", "SetProperty", __FILE__};
  switch (write.property) {
    case PropertyId::attemptedSamples:
      return WriteAttemptedSamples(write);
    case PropertyId::windowInterval:
      return WriteWindowInterval(write);
    case PropertyId::windowSamples:
      return WriteWindowSamples(write);
    default:
      Log().Notice(
          "BACnetStackAveraging::SetProperty - propertyIdentifier=[%u] write is not supported by this averaging object",
          unsigned(write.property));
      return write.Refuse(ErrorCode::writeAccessDenied);
  }
}

PropertyResult BACnetStackAveraging::WriteAttemptedSamples(const PropertyWrite& write) {
  const auto* count = GetWrittenNumber(write, "attemptedSamples");
  if (!count) return PropertyResult::failed;
  if (count->GetValue() != 0) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "BACnetStackAveraging::SetProperty - attemptedSamples must be written as zero, got=[%u]",
                 count->GetValue());
  }
  RestartWindow();
  return PropertyResult::served;
}

PropertyResult BACnetStackAveraging::WriteWindowInterval(const PropertyWrite& write) {
  const auto* interval = GetWrittenNumber(write, "windowInterval");
  if (!interval) return PropertyResult::failed;
  // Takes 0 as well, which leads to a sample a second.
  windowInterval_ = interval->GetValue();
  RestartWindow();
  return PropertyResult::served;
}

PropertyResult BACnetStackAveraging::WriteWindowSamples(const PropertyWrite& write) {
  const auto* count = GetWrittenNumber(write, "windowSamples");
  if (!count) return PropertyResult::failed;
  if (!IsWindowSize(count->GetValue())) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "BACnetStackAveraging::SetProperty - windowSamples=[%u] must be > 0 and <= [%u]", count->GetValue(),
                 kMaxWindowSamples);
  }
  // The size was checked above, so a failure here means that memory ran out.
  if (!SetWindow(windowInterval_, count->GetValue())) return AbortOutOfMemory(write.error);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
