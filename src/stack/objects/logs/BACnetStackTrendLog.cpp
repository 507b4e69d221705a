#include "stack/objects/logs/BACnetStackTrendLog.h"

#include <cmath>
#include <functional>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/types/cov/BACnetClientCOV.h"
#include "stack/types/logs/BACnetLogRecord.h"

namespace QVRBACnetStack {
namespace {

bool HoldsAnyValue(const BACnetObjectBase& record) {
  const BACnetLogDatum* datum = static_cast<const BACnetLogRecord&>(record).GetLogDatum();
  return !datum || datum->GetLogDatumType() == BACnetLogDatum::anyValue;
}

// Even with an increment of 0, a value that stands still has not moved.
bool HasMoved(float previous, float value, float increment) {
  if (std::isnan(previous) || std::isnan(value)) return std::isnan(previous) != std::isnan(value);
  return value != previous && increment <= std::fabs(value - previous);
}

bool Differ(const BACnetAbstractSyntaxType& previous, const BACnetAbstractSyntaxType& value, float increment) {
  if (previous.GetSize() != value.GetSize()) return true;
  if (value.GetSize() == 0) return !previous.IsEqual(value);  // a list that is empty, or held encoded

  for (size_t index = 0; index < value.GetSize(); ++index) {
    const auto* previousReal = previous.GetAs<BACnetPrimitiveREAL>(index);
    const auto* real = value.GetAs<BACnetPrimitiveREAL>(index);
    const bool differs = previousReal && real ? HasMoved(previousReal->GetValue(), real->GetValue(), increment)
                                              : !previous.GetObjectAt(index)->IsEqual(*value.GetObjectAt(index));
    if (differs) return true;
  }
  return false;
}

std::optional<float> ReadCovIncrement(const ObjectContext& logged) {
  const auto increment = ReadOwnPropertyAs<BACnetPrimitiveREAL>(logged, PropertyId::covIncrement);
  return increment ? std::optional(increment->GetValue()) : std::nullopt;
}

}  // namespace

constinit const LogObject::Kind BACnetStackTrendLog::kKind{
    .recordType = LogRecordType::Of<BACnetLogRecord>(HoldsAnyValue),
    .insertFailure = "failed to insert log record",
    .lastInsertFailure = "failed to insert log record",
    .closesWithDisabledAlone = true,
    .reporters = ReportersOf("QVRBACnetStack::BACnetStackTrendLog::InsertLogRecord"),
};

// Records

bool BACnetStackTrendLog::InsertLogRecord(LogTime time, const BACnetLogDatum& datum,
                                          const BACnetStatusFlags* statusFlags) {
  const BACnetLogRecord record(time.ToTimestamp(), datum, statusFlags);
  if (!record.IsValid()) return Log().Error("the trend log record is invalid - not logged");
  return Insert(record, time);
}

std::unique_ptr<BACnetObjectBase> BACnetStackTrendLog::MakeStatusRecord(LogTime time,
                                                                        const BACnetLogStatus& status) const {
  return TryMake<BACnetLogRecord>(time.ToTimestamp(), BACnetLogDatum(status, BACnetLogDatum::logStatus));
}

bool BACnetStackTrendLog::RecordTimeChange(const ObjectContext&, const TimeChange& change) {
  return InsertLogRecord({change.now, change.utcOffset}, BACnetLogDatum(change.seconds, BACnetLogDatum::timeChange));
}

// Sampling

bool BACnetStackTrendLog::HasSomethingToSample() const {
  return reference_.GetObjectIdentifier().GetInstance() != BACnetObjectIdentifier::kNoInstance;
}

bool BACnetStackTrendLog::RunTrendLog(const ObjectContext& context, LogTime time) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunTrendLog">;
  if (time.now == 0) return Here().Error("currentTime is zero");
  if (!reference_.IsValid()) return Here().Error("logDeviceObjectProperty is not valid");
  if (!BACnetBusinessLogic::IsLocalDeviceReference(reference_, context.device)) {
    SetLastLogTime(time);
    return Here().Error(
        "PANIC - Feature not yet implemented, QVR BACnet Stack does not support trend logs of remote device objects");
  }

  const ObjectContext logged{context.device, context.callbacks, reference_.GetObjectIdentifier()};
  const bool onChange = GetLoggingType() == LoggingType::cov;
  const Sample sample = TakeSample(context, reference_);
  const std::optional<float> increment = onChange && !sample.failure ? ReadCovIncrement(logged) : std::nullopt;
  if (IsGone(context, this)) return true;

  if (!sample.failure) return LogValue(sample.value, increment, time);
  LogFailure(sample, time);
  return true;
}

bool BACnetStackTrendLog::LogValue(const BACnetAbstractSyntaxType& value, std::optional<float> objectIncrement,
                                   LogTime time) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunTrendLog">;
  lastFailure_.reset();
  if (GetLoggingType() == LoggingType::cov && !HasValueChanged(value, objectIncrement)) return true;
  if (!InsertLogRecord(time, BACnetLogDatum(value))) return Here().Error("failed to insert the log record");
  SetLastLogTime(time);
  return true;
}

void BACnetStackTrendLog::LogFailure(const Sample& sample, LogTime time) {
  if (GetLoggingType() == LoggingType::cov && !HasFailureChanged(*sample.failure)) return;
  sample.ExplainSubstitute(ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunTrendLog">());
  InsertLogRecord(time, BACnetLogDatum(sample.failure->errorClass, sample.failure->code));
  SetLastLogTime(time);
}

// COV logging

bool BACnetStackTrendLog::HasValueChanged(const BACnetAbstractSyntaxType& value, std::optional<float> objectIncrement) {
  if (!previousValue_) {
    Log().Notice("HasValueChanged: First log in the trendlog");
  } else if (!Differ(*previousValue_, value, clientCovIncrement_.value_or(objectIncrement.value_or(0)))) {
    return false;
  }
  if (auto copy = CloneOf(value)) previousValue_ = std::move(copy);
  return true;
}

bool BACnetStackTrendLog::HasFailureChanged(Sample::Failure failure) {
  if (lastFailure_ == failure) return false;
  lastFailure_ = failure;
  previousValue_.reset();  // so that the next good value is logged, whatever it is
  return true;
}

std::vector<BACnetObjectIdentifier> BACnetStackTrendLog::CollectCovTrendLogs(const ObjectContext& changed,
                                                                             PropertyId property) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::CollectCovTrendLogs">;
  std::vector<BACnetObjectIdentifier> logs;
  for (auto [object, log] : changed.device.GetStates<BACnetStackTrendLog>()) {
    const BACnetDeviceObjectPropertyReference& reference = log.reference_;
    if (log.GetLoggingType() != LoggingType::cov || reference.GetObjectIdentifier() != changed.object ||
        reference.GetPropertyIdentifier() != property ||
        !BACnetBusinessLogic::IsLocalDeviceReference(reference, changed.device)) {
      continue;
    }
    if (!TryAllocate([&logs, found = object] { logs.push_back(found); })) Here().Error("Out of memory");
  }
  return logs;
}

std::vector<BACnetObjectIdentifier> BACnetStackTrendLog::RunCovTrendLogs(const ObjectContext& changed,
                                                                         PropertyId property) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetInterface::UpdateValue">;
  std::vector<BACnetObjectIdentifier> logs = CollectCovTrendLogs(changed, property);
  if (logs.empty()) return logs;
  if (!changed.callbacks.CallbackGetSystemTime) {
    Here().Error(
        "CallbackGetSystemTime does not exist, so the %u COV trend log(s) on this property cannot be timestamped and "
        "are skipped",
        static_cast<unsigned>(logs.size()));
    return {};
  }

  const LogTime time{static_cast<int64_t>(changed.callbacks.Now()), changed.GetUtcOffset()};
  BACnetFixedUtcOffsetSource utcOffset(time.utcOffset);
  const auto takesRecord = [&](BACnetObjectIdentifier object) {
    const ObjectContext context{changed.device, changed.callbacks, object};
    auto* log = changed.device.FindState<BACnetStackTrendLog>(object.GetInstance());
    if (!log) return false;
    const uint32_t countBefore = log->GetTotalRecordCount();
    if (log->IsLoggingDue(time.now, utcOffset) && !log->RunTrendLog(context, time)) {
      Here().Error("failed to run the trend log; the value update and its alarm evaluation continue");
    }
    return !IsGone(context, log) && log->GetTotalRecordCount() != countBefore;
  };
  std::erase_if(logs, std::not_fn(takesRecord));
  return logs;
}

// Properties

void BACnetStackTrendLog::SetLogDeviceObjectProperty(const BACnetDeviceObjectPropertyReference& reference) {
  reference_ = reference;
  previousValue_.reset();
  lastFailure_.reset();
}

void BACnetStackTrendLog::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  reference_.UpdateDeviceInstance(oldInstance, newInstance);
}

PropertyResult BACnetStackTrendLog::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  if (read.property == PropertyId::logDeviceObjectProperty) return read.AnswerCopyOf(reference_);
  if (read.property != PropertyId::clientCovIncrement) return SamplingLog::ReadGenerated(context, read);
  // Both arms of a BACnetClientCOV are bare primitives.
  return clientCovIncrement_ ? read.Answer<BACnetPrimitiveREAL>(*clientCovIncrement_)
                             : read.Answer<BACnetPrimitiveNULL>();
}

PropertyResult BACnetStackTrendLog::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const PropertyResult result = SamplingLog::WriteGenerated(context, write);
  if (!result.IsDeclined() || write.property != PropertyId::clientCovIncrement) return result;
  return WriteClientCovIncrement(write);
}

PropertyResult BACnetStackTrendLog::WriteClientCovIncrement(const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetClientCOV>();
  if (!written && !write.value.GetAs<BACnetPrimitiveNULL>())
    return RefuseDatatype(write, "clientCovIncrement", AsPropertyWrite());
  const auto increment =
      written && written->IsRealIncrement() ? std::optional(written->GetRealIncrement()) : std::nullopt;
  if (increment && !(*increment >= 0)) return write.Refuse(ErrorCode::valueOutOfRange);
  clientCovIncrement_ = increment;
  return PropertyResult::served;
}

// The records do not say what they are of, so those of another property are purged (clause 12.25.8).
PropertyResult BACnetStackTrendLog::WriteReferences(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetDeviceObjectPropertyReference>();
  if (!written || !written->IsValid()) return RefuseDatatype(write, "logDeviceObjectProperty", AsPropertyWrite());
  if (!BACnetBusinessLogic::IsLocalDeviceReference(*written, context.device)) {
    return Error({write.error, AsPropertyWrite()}, ErrorClass::property, ErrorCode::optionalFunctionalityNotSupported,
                 "logDeviceObjectProperty may reference only objects in this device");
  }
  if (written->IsEqual(reference_)) return PropertyResult::served;
  SetLogDeviceObjectProperty(*written);
  Purge(context);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
