/*
 * Joins a timestamp and an owned log data object, both required, into one record. The setter
 * stores the log data first and the time second, and the record counts as valid only once
 * Revalidate has agreed. Clone copies the log data on its own before it creates the new record.
 */
#include "stack/types/logs/BACnetLogMultipleRecord.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetLogMultipleRecord ::= SEQUENCE { timestamp [0] BACnetDateTime, log-data [1] BACnetLogData }
constinit const Schema BACnetLogMultipleRecord::kSchema{
    .name = "BACnetLogMultipleRecord",
    .datatype = Datatype::logMultipleRecord,
    .cloneFailed = "Failed to set the cloned values",
    .fields = {
        Context<&BACnetLogMultipleRecord::timestamp_>(0, "Timestamp", "Failed to decode the timestamp",
                                                      "Unable to encode the timestamp"),
        Context<&BACnetLogMultipleRecord::logData_>(1, "LogData", "Failed to decode the logData",
                                                    "Unable to encode the logData")
            .OnNoMemory("Out of memory when creating a new log data object"),
    }};

BACnetLogMultipleRecord::BACnetLogMultipleRecord(int64_t timeValue, std::unique_ptr<BACnetLogData> logData,
                                                 int32_t utcOffset) {
  if (!SetLogMultipleRecordAndTakeControl(timeValue, std::move(logData), utcOffset)) {
    Log().Error("Failed to set the BAcnetLogMultipleRecord");
  }
}

bool BACnetLogMultipleRecord::SetLogMultipleRecordAndTakeControl(int64_t timeValue,
                                                                 std::unique_ptr<BACnetLogData> logData,
                                                                 int32_t utcOffset) {
  // Clearing the mark first means that each early return below leaves the record invalid. If the
  // time is refused, the new log data is already in place, but the record does not pass for a
  // valid one.
  SetValid(false);
  if (!SetLogDataAndTakeControl(std::move(logData))) return Log().Error("Failed to set the logData");
  if (!SetTimestamp(timeValue, utcOffset)) return Log().Error("Failed to set the timestamp");
  return Revalidate();
}

std::unique_ptr<BACnetObjectBase> BACnetLogMultipleRecord::Clone() const {
  if (!logData_) return BACnetConstructed::Clone();
  // The log data is cloned here rather than by the copy, so that a clone it refuses is told as this record's.
  std::unique_ptr<BACnetObjectBase> logData = logData_->Clone();
  // A clone can exist and still have lost its content, which shows when the source is valid and
  // the clone is not. When both are invalid the copy goes on, and Revalidate decides at the end.
  if (!logData || (logData_->IsValid() && !logData->IsValid())) {
    Log().Error("LogData does not exist");
    Log().Error("Failed to set the logData");
    return Log().Error("Failed to set the cloned values");
  }
  // Checked before the new record is created, so a bad timestamp costs no further allocation than
  // the log data clone, which is freed on return.
  if (!timestamp_.IsValid()) {
    Log().Error("the timestamp is invalid");
    Log().Error("Failed to set the timestamp");
    return Log().Error("Failed to set the cloned values");
  }
  std::unique_ptr<BACnetLogMultipleRecord> copy = TryMake<BACnetLogMultipleRecord>();
  if (!copy) return Log().Error("Out of memory when cloning BACnetLogMultipleRecord");
  copy->timestamp_ = timestamp_;
  copy->logData_.Adopt(std::move(logData));
  // The members were written directly, past the setters, so the validity of the copy has to be
  // worked out here.
  if (!copy->Revalidate()) return Log().Error("Failed to set the cloned values");
  return copy;
}

// IsValid is also false when there is no log data, so such a record differs from a valid one
// before any field is compared.
bool BACnetLogMultipleRecord::IsEqual(const BACnetObjectBase& other) const {
  return IsValid() == other.IsValid() && BACnetConstructed::IsEqual(other);
}

// Null is refused before the assignment, so the log data held until then stays. Whether the new
// object is itself valid is not asked here.
bool BACnetLogMultipleRecord::SetLogDataAndTakeControl(std::unique_ptr<BACnetLogData> logData) {
  if (!logData) return Log().Error("LogData does not exist");
  logData_ = std::move(logData);
  return true;
}

bool BACnetLogMultipleRecord::SetTimestamp(int64_t timeValue, int32_t utcOffset) {
  return timestamp_.DateTimeFromTimeT(timeValue, utcOffset) || Log().Error("Failed to set the timestamp using time_t");
}

}  // namespace QVRBACnetStack
