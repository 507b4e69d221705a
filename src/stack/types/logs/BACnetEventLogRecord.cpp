#include "stack/types/logs/BACnetEventLogRecord.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetEventLogRecord ::= SEQUENCE { timestamp [0] BACnetDateTime, log-datum [1] CHOICE { ... } }
constinit const Schema BACnetEventLogRecord::kSchema{
    .name = "BACnetEventLogRecord",
    .datatype = Datatype::eventLogRecord,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetEventLogRecord",
    .fields = {
        Context<&BACnetEventLogRecord::timestamp_>(0, "Timestamp", "timestamp"),
        Context<&BACnetEventLogRecord::logDatum_>(1, "", "log-datum"),
    }};

bool BACnetEventLogRecord::SetTimestamp(const BACnetDateTime& timestamp) {
  timestamp_ = timestamp;
  Revalidate();
  return timestamp_.IsValid();
}

bool BACnetEventLogRecord::SetLogDatum(const BACnetEventLogDatum& logDatum) {
  if (!logDatum.IsValid()) return false;
  bool isCopied = false;
  {
    const OwnedValue::CopyOf copying(BACnetEventLogDatum::kSchema);
    // The log status's bits have storage of their own, which memory may not hold.
    isCopied = TryAllocate([&] { logDatum_ = logDatum; });
  }
  if (!isCopied) logDatum_.Reset();
  // A notification that could not be copied leaves the copy without an arm.
  isCopied = isCopied && logDatum_.Revalidate();
  Revalidate();
  return isCopied;
}

BACnetEventLogRecord& BACnetEventLogRecord::operator=(const BACnetEventLogRecord& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    timestamp_ = other.timestamp_;
    logDatum_ = other.logDatum_;
  });
}

}  // namespace QVRBACnetStack
