#include "stack/objects/logs/BACnetStackEventLog.h"

#include "stack/objects/DeviceTick.h"
#include "stack/types/logs/BACnetEventLogRecord.h"

namespace QVRBACnetStack {
namespace {

// Invalid when either field is.
BACnetEventLogRecord MakeRecord(LogTime time, const BACnetEventLogDatum& datum) {
  BACnetEventLogRecord record;
  if (!record.SetTimestamp(time.ToTimestamp()) || !record.SetLogDatum(datum)) record.Reset();
  return record;
}

}  // namespace

constinit const LogObject::Kind BACnetStackEventLog::kKind{
    .recordType = LogRecordType::Of<BACnetEventLogRecord>(),
    .insertFailure = "failed to insert event log record",
    .lastInsertFailure = "failed to insert event log record",
    .closesWithDisabledAlone = false,
    .reporters =
        {
            .insert = "QVRBACnetStack::BACnetStackEventLog::InsertLogRecord",
            .insertStatus = "QVRBACnetStack::BACnetStackEventLog::InsertLogStatusRecord",
            .shouldLog = "QVRBACnetStack::BACnetStackEventLog::ShouldLog",
            .readRange = "QVRBACnetStack::BACnetStackEventLog::HandleReadRangeRequest",
            .propertyRead = "QVRBACnetStack::BACnetStackEventLog::GetEventLogProperty",
            .propertyWrite = "QVRBACnetStack::BACnetStackEventLog::SetEventLogProperty",
        },
};

bool BACnetStackEventLog::InsertLogRecordAtTime(LogTime time, const BACnetEventLogDatum& datum) {
  const BACnetEventLogRecord record = MakeRecord(time, datum);
  if (!record.IsValid()) return Log().Error("the event log record is invalid - not logged");
  return Insert(record, time);
}

void BACnetStackEventLog::CheckShouldLog(int64_t now, BACnetUtcOffsetSource& utcOffset) {
  if (now != 0) ShouldLog(now, utcOffset);
}

void BACnetStackEventLog::Tick(const ObjectContext&, DeviceTick& tick) { CheckShouldLog(tick.Now(), tick); }

bool BACnetStackEventLog::RecordTimeChange(const ObjectContext&, const TimeChange& change) {
  BACnetEventLogDatum datum;
  datum.SetTimeChange(change.seconds);
  return InsertLogRecordAtTime({change.now, change.utcOffset}, datum);
}

std::unique_ptr<BACnetObjectBase> BACnetStackEventLog::MakeStatusRecord(LogTime time,
                                                                        const BACnetLogStatus& status) const {
  BACnetEventLogDatum datum;
  datum.SetLogStatus(status);
  return MakeRecord(time, datum).Clone();
}

}  // namespace QVRBACnetStack
