/*
 * Samples a list of properties together, stores the results as one log record, and lets a peer
 * change the list. SamplingLog's tick reaches RunTrendLog, which reads each reference with
 * TakeSample, gathers the results with AddSample and hands the finished set to
 * InsertLogRecordAndTakeControl, where LogObject's Insert applies the rules for a full buffer.
 * Time changes take the same way in. The order of references_ is what gives a record's samples
 * their meaning, so a peer's write that alters the list also purges the buffer.
 */
#include "stack/objects/logs/BACnetStackTrendLogMultiple.h"

#include <algorithm>

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/types/logs/BACnetLogMultipleRecord.h"
#include "stack/types/logs/BACnetSingleLogData.h"

namespace QVRBACnetStack {
namespace {

// Missing data and missing samples count as holding any value, so the answer is false only when
// every sample is present and of another choice. Status and time-change records carry no samples
// and answer false at once.
bool HoldsAnyValue(const BACnetObjectBase& record) {
  const BACnetLogData* logData = static_cast<const BACnetLogMultipleRecord&>(record).GetLogData();
  if (!logData) return true;
  if (logData->GetLogDataType() != BACnetLogData::logData) return false;
  for (size_t index = 0; index < logData->GetLogDataSize(); ++index) {
    const BACnetSingleLogData* sample = logData->GetSingleLogData(index);
    if (!sample || sample->GetChoice() == BACnetSingleLogData::anyValue) return true;
  }
  return false;
}

}  // namespace

// With closesWithDisabledAlone set, Insert clears the purged and interrupted flags before it
// writes the status record that closes a full buffer.
constinit const LogObject::Kind BACnetStackTrendLogMultiple::kKind{
    .recordType = LogRecordType::Of<BACnetLogMultipleRecord>(HoldsAnyValue),
    .insertFailure = "failed to insert log record",
    .lastInsertFailure = "failed to insert log record that fills the buffer",
    .closesWithDisabledAlone = true,
    .reporters = ReportersOf("QVRBACnetStack::BACnetStackTrendLogMultiple::InsertLogRecordAndTakeControl"),
};

// Records

bool BACnetStackTrendLogMultiple::InsertLogRecordAndTakeControl(LogTime time, std::unique_ptr<BACnetLogData> logData) {
  // The record owns the samples from here on. Insert stores a copy of it, so the original may go
  // when this method returns.
  const BACnetLogMultipleRecord record(time.now, std::move(logData), time.utcOffset);
  if (!record.IsValid()) return Log().Error("the trend log multiple record is invalid - not logged");
  return Insert(record, time);
}

std::unique_ptr<BACnetObjectBase> BACnetStackTrendLogMultiple::MakeStatusRecord(LogTime time,
                                                                                const BACnetLogStatus& status) const {
  // Neither allocation is checked here: MakeCurrentStatusRecord tests the result for null and for
  // validity before it is used.
  return TryMake<BACnetLogMultipleRecord>(time.now, TryMake<BACnetLogData>(status), time.utcOffset);
}

bool BACnetStackTrendLogMultiple::RecordTimeChange(const ObjectContext&, const TimeChange& change) {
  return InsertLogRecordAndTakeControl({change.now, change.utcOffset}, TryMake<BACnetLogData>(change.seconds));
}

// Sampling

bool BACnetStackTrendLogMultiple::RunTrendLog(const ObjectContext& context, LogTime time) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunTrendLogMultiple">;
  if (time.now == 0) return Here().Error("currentTime is zero");
  auto logData = TryMake<BACnetLogData>();
  if (!logData) return Here().Error("out of memory when creating the BACnetLogData to store the logged data");

  // By position and by copy, since the host may change the list while it is asked.
  for (size_t position = 0; position < references_.size(); ++position) {
    // The copy also keeps the reference usable for AddSample's error lines after the read, when
    // the list may have been altered or destroyed.
    const BACnetDeviceObjectPropertyReference reference = references_[position];
    if (!BACnetBusinessLogic::IsLocalDeviceReference(reference, context.device)) {
      // Counts as a run although nothing is stored, so a polled log waits a full interval before
      // it reports this again instead of trying every second. Samples already taken in this run
      // are dropped.
      SetLastLogTime(time);
      return Here().Error(
          "PANIC - Feature not yet implemented, QVR BACnet Stack does not support trend log multiples of remote device "
          "objects");
    }
    if (!AddSample(*logData, TakeSample(context, reference), reference)) return false;
    // Reading the property may have removed this log from the device. Touching references_ or any
    // other member would then use freed memory, so the run ends here, and it ends as a success
    // because there is no log left to report on.
    if (IsGone(context, this)) return true;
  }
  if (!InsertLogRecordAndTakeControl(time, std::move(logData))) return Here().Error("failed to insert the log record");
  // Set after the insert has succeeded. A failed insert leaves the old time in place, so a polled
  // log that may still record is due again at the next new second.
  SetLastLogTime(time);
  return true;
}

bool BACnetStackTrendLogMultiple::AddSample(BACnetLogData& logData, const Sample& sample,
                                            const BACnetDeviceObjectPropertyReference& reference) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunTrendLogMultiple">;
  sample.ExplainSubstitute(Here());
  const std::optional<Sample::Failure>& failure = sample.failure;
  // A property that could not be read still gets an entry, made of its error class and code.
  // Skipping it would shift every later sample to the wrong position in the list.
  if (logData.InsertSingleLogDataAndTakeControl(failure
                                                    ? TryMake<BACnetSingleLogData>(failure->errorClass, failure->code)
                                                    : TryMake<BACnetSingleLogData>(sample.value))) {
    return true;
  }

  const auto type = static_cast<unsigned>(reference.GetObjectIdentifier().GetObjectType());
  const unsigned instance = reference.GetObjectIdentifier().GetInstance();
  const auto property = static_cast<unsigned>(reference.GetPropertyIdentifier());
  // A substitute failure has no error of its own to show, so its line names DEVICE/OTHER; a real
  // failure is reported with its class and code below.
  if (!failure || sample.isSubstitute) {
    return Here().Error("failed to insert %s for objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
                        failure ? "a DEVICE/OTHER failure" : "the log record", type, instance, property);
  }
  return Here().Error(
      "failed to insert a failure with errorClass=[%u], errorCode=[%u] for objectType=[%u], objectInstance=[%u], "
      "propertyIdentifier=[%u]",
      static_cast<unsigned>(failure->errorClass), static_cast<unsigned>(failure->code), type, instance, property);
}

// Log_DeviceObjectProperty

size_t BACnetStackTrendLogMultiple::ReplaceDeviceIdentifier(uint32_t oldInstance, uint32_t newInstance) {
  size_t changed = 0;
  // Each update adds what it reports as changed, so references to other devices add nothing to the
  // sum.
  for (auto& reference : references_) changed += reference.UpdateDeviceInstance(oldInstance, newInstance);
  return changed;
}

void BACnetStackTrendLogMultiple::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  // The buffer is kept: positions in the list stay as they are, so stored samples still match
  // their references.
  ReplaceDeviceIdentifier(oldInstance, newInstance);
}

PropertyResult BACnetStackTrendLogMultiple::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  if (read.property != PropertyId::logDeviceObjectProperty) return SamplingLog::ReadGenerated(context, read);
  return BACnetStackObjectHelpers::GetArrayProperty(read, references_);
}

// The samples of a record are told apart by position alone, so the records of another list are purged.
PropertyResult BACnetStackTrendLogMultiple::WriteReferences(const ObjectContext& context, const PropertyWrite& write) {
  References written;
  bool accepted = false;
  const auto apply = [&] {
    // The changes are made to a copy. A refused write or a failed allocation part of the way
    // through leaves references_ and the buffer untouched.
    written = references_;
    accepted = ApplyWrite(write, written);
  };
  if (!TryAllocate(apply)) return AbortOutOfMemory({write.error, AsPropertyWrite()});
  if (!accepted) return PropertyResult::failed;

  // Writing the same list again is served without a purge, so a peer that repeats its
  // configuration does not lose the records.
  if (std::ranges::equal(written, references_, &BACnetObjectBase::IsEqual)) return PropertyResult::served;
  references_ = std::move(written);
  Purge(context);
  return PropertyResult::served;
}

// The size, one element, or all of them.
bool BACnetStackTrendLogMultiple::ApplyWrite(const PropertyWrite& write, References& references) {
  const auto refuseDatatype = [&write] {
    return RefuseDatatype(write, "logDeviceObjectProperty", AsPropertyWrite()).IsServed();
  };
  const auto resize = [&](size_t size) -> bool {
    if (size > kMaxWrittenReferences) {
      return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty);
    }
    references.resize(size, MakeEmptyReference());
    return true;
  };

  // An absent index does not compare equal to 0, so a write of the whole list passes this test.
  if (write.arrayIndex == 0u) {
    const auto* size = write.value.GetAs<BACnetPrimitiveUINT>();
    return size ? resize(size->GetValue()) : refuseDatatype();
  }
  // A write without an index first gives the list the length of the value, so the bounds check
  // below holds for it. An empty value clears the list.
  if (!write.arrayIndex && !resize(write.value.GetSize())) return false;
  // Index 0 has been dealt with above, so the subtraction cannot wrap. Index 3 gives first = 2;
  // with two references in the list, 2 + 1 > 2 and the write is refused. A single element can thus
  // replace a reference but not append one.
  const size_t first = write.arrayIndex.value_or(1) - 1;
  if (first + write.value.GetSize() > references.size()) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidArrayIndex);
  }
  for (size_t index = 0; index < write.value.GetSize(); ++index) {
    const auto* reference = write.value.GetAs<BACnetDeviceObjectPropertyReference>(index);
    // Elements before the bad one have already been stored, but in the caller's copy, which is
    // dropped on refusal.
    if (!reference || !reference->IsValid()) return refuseDatatype();
    references[first + index] = *reference;
  }
  return true;
}

}  // namespace QVRBACnetStack
