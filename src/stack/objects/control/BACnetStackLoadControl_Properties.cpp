// A Load Control's reads and writes.

#include <algorithm>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/control/BACnetStackLoadControl.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::GetArrayProperty;

constexpr const char* kWriter = "BACnetStackLoadControl::SetProperty";

}  // namespace

// Null, with the error recorded under the caller's name, unless a T is written.
template <class T>
static const T* GetWritten(const PropertyWrite& write, const char* name, const LogSite& site) {
  if (const T* value = write.value.GetAs<T>()) return value;
  return Error({write.error, site}, ErrorClass::property, ErrorCode::invalidDataType, "%s - not a valid value for %s",
               kWriter, name);
}

namespace {

bool IsPointInTimeOrUnspecified(const BACnetDateTime& time) {
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  return time.IsEqual(unspecified) || (time.IsValid() && !time.IsOutOfRange() && !time.IsPattern());
}

}  // namespace

PropertyResult BACnetStackLoadControl::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::presentValue:
      return read.Answer<BACnetShedState>(state_);
    case PropertyId::enable:
      return read.Answer<BACnetPrimitiveBOOL>(enable_);
    case PropertyId::startTime:
      return read.AnswerCopyOf(startTime_);
    case PropertyId::requestedShedLevel:
      return read.AnswerCopyOf(requested_);
    case PropertyId::expectedShedLevel:
      return read.AnswerCopyOf(expected_);
    case PropertyId::actualShedLevel:
      return read.AnswerCopyOf(actual_);
    case PropertyId::dutyWindow:
      return read.Answer<BACnetPrimitiveUINT>(dutyWindow_);
    case PropertyId::shedDuration:
      return read.Answer<BACnetPrimitiveUINT>(shedDuration_);
    case PropertyId::fullDutyBaseline:
      return read.Answer<BACnetPrimitiveREAL>(fullDutyBaseline_);
    case PropertyId::shedLevels:
      return GetArrayProperty(read, steps_, [](const auto& step) { return TryMake<BACnetPrimitiveUINT>(step.level); });
    case PropertyId::shedLevelDescriptions:
      return GetArrayProperty(read, steps_,
                              [](const auto& step) { return TryMake<BACnetPrimitiveCharSTRING>(step.description); });
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackLoadControl::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackLoadControl", "SetProperty", __FILE__};
  const PropertyResult result = WriteOwnProperty(write);
  if (result.IsServed()) RunIfDue(context);
  return result;
}

PropertyResult BACnetStackLoadControl::WriteOwnProperty(const PropertyWrite& write) {
  switch (write.property) {
    case PropertyId::enable:
      return WriteEnable(write);
    case PropertyId::startTime:
      return WriteStartTime(write);
    case PropertyId::dutyWindow:
      return WriteDutyWindow(write);
    case PropertyId::requestedShedLevel:
      return WriteRequestedShedLevel(write);
    case PropertyId::shedDuration:
      return WriteShedDuration(write);
    case PropertyId::shedLevels:
      return write.arrayIndex ? WriteOneShedLevel(write) : WriteAllShedLevels(write);
    default:
      Log().Notice("%s - propertyIdentifier=[%u] write is not supported by this load control object", kWriter,
                   unsigned(write.property));
      return write.Refuse(ErrorCode::writeAccessDenied);
  }
}

// While the object is disabled, a valid part of a request is acknowledged and dropped.
bool BACnetStackLoadControl::TakesRequests(const PropertyWrite& write) const {
  if (!enable_) {
    Log().Notice("%s - propertyIdentifier=[%u] written while Enable is FALSE - accepted, not stored", kWriter,
                 unsigned(write.property));
  }
  return enable_;
}

PropertyResult BACnetStackLoadControl::WriteEnable(const PropertyWrite& write) {
  const auto* enable = GetWritten<BACnetPrimitiveBOOL>(write, "enable", Log());
  if (!enable) return PropertyResult::failed;
  enable_ = enable->GetValue();
  if (!enable_ && IsActive()) FinishRequest();
  return PropertyResult::served;
}

PropertyResult BACnetStackLoadControl::WriteStartTime(const PropertyWrite& write) {
  const auto* time = GetWritten<BACnetDateTime>(write, "startTime", Log());
  if (!time) return PropertyResult::failed;
  if (!IsPointInTimeOrUnspecified(*time)) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "%s - startTime is neither a point in time nor the unspecified datetime", kWriter);
  }
  if (!TakesRequests(write)) return PropertyResult::served;
  SetStartTime(*time);
  StartRequest();
  return PropertyResult::served;
}

PropertyResult BACnetStackLoadControl::WriteDutyWindow(const PropertyWrite& write) {
  const auto* minutes = GetWritten<BACnetPrimitiveUINT>(write, "dutyWindow", Log());
  if (!minutes) return PropertyResult::failed;
  if (!TakesRequests(write)) return PropertyResult::served;
  dutyWindow_ = minutes->GetValue();
  Replan();
  return PropertyResult::served;
}

PropertyResult BACnetStackLoadControl::WriteRequestedShedLevel(const PropertyWrite& write) {
  const auto* requested = GetWritten<BACnetShedLevel>(write, "requestedShedLevel", Log());
  if (!requested) return PropertyResult::failed;
  if (requested->GetChoice() == BACnetShedLevel::Choice::none) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "%s - requestedShedLevel has no choice selected", kWriter);
  }
  const uint32_t level = requested->GetLevel();
  if (level != 0 && std::ranges::none_of(steps_, [&](const ShedStep& step) { return step.level <= level; })) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "%s - requestedShedLevel LEVEL [%u] is below every configured Shed_Levels entry", kWriter, level);
  }
  if (!TakesRequests(write)) return PropertyResult::served;

  requested_ = *requested;
  if (IsActive() && IsNoShed(requested_)) {
    FinishRequest();
  } else {
    Replan();
  }
  return PropertyResult::served;
}

PropertyResult BACnetStackLoadControl::WriteShedDuration(const PropertyWrite& write) {
  const auto* minutes = GetWritten<BACnetPrimitiveUINT>(write, "shedDuration", Log());
  if (!minutes) return PropertyResult::failed;
  if (minutes->GetValue() > kMaxShedDuration) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "%s - shedDuration=[%u] exceeds the maximum of [%u] minutes", kWriter, minutes->GetValue(),
                 kMaxShedDuration);
  }
  if (!TakesRequests(write)) return PropertyResult::served;
  shedDuration_ = minutes->GetValue();
  Replan();
  return PropertyResult::served;
}

PropertyResult BACnetStackLoadControl::WriteOneShedLevel(const PropertyWrite& write) {
  const uint32_t index = *write.arrayIndex;
  if (index == 0) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidArraySize,
                 "%s - shedLevels index-0 write is a resize request, and Shed_Levels cannot resize via a BACnet client",
                 kWriter);
  }
  if (index > steps_.size()) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidArrayIndex,
                 "%s - invalid shedLevels array index=[%u]", kWriter, index);
  }
  const auto* level = GetWritten<BACnetPrimitiveUINT>(write, "a shedLevels element", Log());
  if (!level) return PropertyResult::failed;
  if (level->GetValue() == 0) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "%s - a shedLevels element of 0 is reserved for SHED_INACTIVE", kWriter);
  }
  steps_[index - 1].level = level->GetValue();
  return PropertyResult::served;
}

PropertyResult BACnetStackLoadControl::WriteAllShedLevels(const PropertyWrite& write) {
  if (write.value.GetSize() != steps_.size()) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidArraySize,
                 "%s - shedLevels whole-array write count=[%u] does not match the current size=[%u]", kWriter,
                 unsigned(write.value.GetSize()), unsigned(steps_.size()));
  }
  for (unsigned position = 0; position < steps_.size(); ++position) {
    const auto* level = write.value.GetAs<BACnetPrimitiveUINT>(position);
    if (!level) {
      return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                   "%s - shedLevels element=[%u] is not an unsigned integer", kWriter, position);
    }
    if (level->GetValue() == 0) {
      return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                   "%s - shedLevels element=[%u] is 0, reserved for SHED_INACTIVE", kWriter, position);
    }
  }
  for (size_t position = 0; position < steps_.size(); ++position) {
    steps_[position].level = write.value.GetAs<BACnetPrimitiveUINT>(position)->GetValue();
  }
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
