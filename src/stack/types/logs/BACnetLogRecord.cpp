/*
 * Fills a record from a time, a datum and optional status flags, copying each from the caller's
 * object. SetLogRecord works through them in that order and marks the record valid only after the
 * last has passed. Assignment copies the same members, and the copy constructor goes through it.
 */
#include "stack/types/logs/BACnetLogRecord.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetLogRecord ::= SEQUENCE { timestamp [0] BACnetDateTime, log-datum [1] CHOICE { ... },
//                                status-flags [2] BACnetStatusFlags OPTIONAL }
constinit const Schema BACnetLogRecord::kSchema{
    .name = "BACnetLogRecord",
    .datatype = Datatype::logRecord,
    .fields = {
        Context<&BACnetLogRecord::timestamp_>(0, "Timestamp", "Failed to decode the timestamp",
                                              "Failed to encode timestamp"),
        Context<&BACnetLogRecord::logDatum_>(1, "", "Failed to decode the logDatum", "Failed to encode logDatum"),
        Context<&BACnetLogRecord::statusFlags_>(2, "StatusFlags", "malformed optional statusFlags",
                                                "Failed to encode statusFlags")
            .Optional(),
    }};

BACnetLogRecord::BACnetLogRecord(const BACnetDateTime& timestamp, const BACnetLogDatum& logDatum,
                                 const BACnetPrimitiveBitSTRING* statusFlags) {
  if (!SetLogRecord(timestamp, logDatum, statusFlags)) Log().Error("Failed to set logRecord");
}

bool BACnetLogRecord::SetLogRecord(const BACnetDateTime& timestamp, const BACnetLogDatum& logDatum,
                                   const BACnetPrimitiveBitSTRING* statusFlags) {
  SetValid(false);
  if (!timestamp_.SetDateTime(timestamp.GetDate(), timestamp.GetTime())) {
    Log().Error("Failed to set the datetime of the timestamp");
    return Log().Error("Failed to set the timestamp");
  }
  {
    // The braces end the life of `copying` right after the assignment, so it covers that one copy
    // and none of the steps below.
    const OwnedValue::CopyOf copying(BACnetLogDatum::kSchema);
    logDatum_ = logDatum;
  }
  // An assignment reports no failure, so the copy itself is examined. A datum without an arm is
  // refused too.
  if (!logDatum_.IsValid() || !logDatum_.GetArm()) return Log().Error("Failed to set the logDatum");
  // Flags left from an earlier call would otherwise stay with the new datum.
  if (!statusFlags) statusFlags_.Reset();
  if (statusFlags && !SetStatusFlags(*statusFlags)) return Log().Error("Failed to set the statusFlags");
  return MarkValid();
}

bool BACnetLogRecord::SetStatusFlags(const BACnetPrimitiveBitSTRING& statusFlags) {
  // Strings of 3 or 5 bits are refused before the member is touched, so the earlier flags stay.
  if (!statusFlags.IsValid() || statusFlags.GetBitCount() != BACnetStatusFlags::kBitCount) {
    return Log().Error("the status flags are not a valid %zu-bit string", BACnetStatusFlags::kBitCount);
  }
  if (!statusFlags_.SetBitString(statusFlags)) return false;
  TagMembers();
  return true;
}

BACnetLogRecord& BACnetLogRecord::operator=(const BACnetLogRecord& other) {
  // The copies are handed over as one step, so that a failed one does not leave a half-filled
  // record. A new member has to be added to this list, or copies will lack it.
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    timestamp_ = other.timestamp_;
    logDatum_ = other.logDatum_;
    statusFlags_ = other.statusFlags_;
  });
}

}  // namespace QVRBACnetStack
