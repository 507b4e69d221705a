/*
 * Keeps a log's buffer of numbered records, decides when records may be taken, and serves the
 * properties that control it. New records pass through Insert, which keeps the last place for a
 * closing status record when stopWhenFull_ is set. ShouldLog and the property writes move
 * status_.disabled along with enable_ and the start and stop times, and a change of that flag made
 * there is itself logged. Status records are built from status_ as it stands at that moment, so
 * flags must be set before the record is made.
 */
#include "stack/objects/logs/LogObject.h"

#include <ctime>

#include "stack/database/EventReporting.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {
namespace {

LogTime GetTimeOfWrite(const ObjectContext& context) {
  const BACnetStackCallbacks& callbacks = context.callbacks;
  // Without a clock callback from the host, the C library's time stands in.
  const int64_t now = callbacks.CallbackGetSystemTime ? static_cast<int64_t>(callbacks.Now()) : std::time(nullptr);
  return {now, context.GetUtcOffset()};
}

// With such an algorithm present, reads and writes of these three properties are declined here,
// and the log's own counters are not used to answer them.
bool BelongsToBufferReadyAlgorithm(const ObjectContext& context, PropertyId property) {
  return (property == PropertyId::notificationThreshold || property == PropertyId::recordsSinceNotification ||
          property == PropertyId::lastNotifyRecord) &&
         HasBufferReadyAlgorithm(context);
}

}  // namespace

// The kind is held by reference, so it must outlive the log.
LogObject::LogObject(const Kind& kind, uint32_t bufferSize) : kind_(kind), buffer_(kind.recordType, bufferSize) {
  startTime_.SetUnspecified();
  stopTime_.SetUnspecified();
}

// Records

bool LogObject::Insert(const BACnetObjectBase& record, LogTime time) {
  // Places left before this record. Under Stop_When_Full a buffer of 10 with 8 records has room 2:
  // the record becomes the 9th, the closing status record the 10th, and enable_ goes false. With 9
  // records the new one is dropped and the status record takes the last place.
  const uint32_t room = GetBufferSize() - GetRecordCount();
  if (!stopWhenFull_ || room > 2)
    return Add(record) || InLogType(kind_.reporters.insert).Error("%s", kind_.insertFailure);

  if (room == 0) {
    InLogType(kind_.reporters.insert)
        .Notice("the log buffer is full and Stop_When_Full is TRUE - the record is not logged");
    return false;
  }
  if (room == 1) {
    CloseFullBuffer(time);
    // False although a record was added, because it was the closing status record and not the one
    // handed in.
    return false;
  }
  if (!Add(record)) return InLogType(kind_.reporters.insert).Error("%s", kind_.lastInsertFailure);
  // Has to come before CloseFullBuffer, which sets the disabled flag again and builds its record
  // from what is left here.
  if (kind_.closesWithDisabledAlone) status_ = {};
  return CloseFullBuffer(time);
}

bool LogObject::InsertLogStatusRecord(LogTime time) {
  // Built before the room is known. If one place is left, Insert drops this record and
  // CloseFullBuffer makes its own.
  const std::unique_ptr<BACnetObjectBase> record = MakeCurrentStatusRecord(time);
  return record && Insert(*record, time);
}

bool LogObject::Add(const BACnetObjectBase& record) {
  // A record that could not be stored uses up no sequence number, so numbers stay consecutive.
  if (!buffer_.CopyAdd(record)) return false;
  IncrementTotalRecordCount();
  return true;
}

void LogObject::IncrementTotalRecordCount() {
  // After 4294967295 comes 1, so 0 is not given to a record and keeps meaning that none was ever
  // logged.
  totalRecordCount_ = totalRecordCount_ == UINT32_MAX ? 1 : totalRecordCount_ + 1;
  ++recordsSinceNotification_;
}

std::unique_ptr<BACnetObjectBase> LogObject::MakeCurrentStatusRecord(LogTime time) const {
  const BACnetLogStatus status(status_.disabled, status_.purged, status_.interrupted);
  if (!status.IsValid()) return InLogType(kind_.reporters.insertStatus).Error("failed to set logStatus bits");
  std::unique_ptr<BACnetObjectBase> record = MakeStatusRecord(time, status);
  if (!record || !record->IsValid())
    return InLogType(kind_.reporters.insertStatus).Error("failed to build the logStatus log datum");
  return record;
}

bool LogObject::CloseFullBuffer(LogTime time) {
  status_.disabled = true;
  const std::unique_ptr<BACnetObjectBase> record = MakeCurrentStatusRecord(time);
  // Goes to Add directly: Insert would see one place left and call this method again.
  if (!record || !Add(*record)) return InLogType(kind_.reporters.insert).Error("failed to log status for full buffer");
  enable_ = false;
  return true;
}

void LogObject::Purge(const ObjectContext& context) {
  // Clearing the buffer does not restart the numbering. If the count was 120, the status record
  // below gets 121, and the algorithm is told of both values.
  const uint32_t previousCount = totalRecordCount_;
  buffer_.Clear();
  recordsSinceNotification_ = 0;
  // The purged flag is up just long enough for the one record that reports the purge; later status
  // records must not repeat it. That record also counts as the first since the last notification.
  status_.purged = true;
  InsertLogStatusRecord(GetTimeOfWrite(context));
  status_.purged = false;
  AdjustBufferReadyAlgorithm(context, previousCount, totalRecordCount_);
}

void LogObject::NoteNewRecords(const ObjectContext& context, DeviceTick& tick) {
  // A tick that does not collect leaves the remembered count alone, so the change is still noticed
  // by a later tick that does. Testing for a difference and not for an increase also covers the
  // wrap to 1.
  if (!tick.CollectsChangedLogs() || lastCheckedTotalRecordCount_ == totalRecordCount_) return;
  lastCheckedTotalRecordCount_ = totalRecordCount_;
  tick.NoteChangedLog(context.object);
}

// When it logs

bool LogObject::ShouldLog(int64_t now, BACnetUtcOffsetSource& utcOffset) {
  if (now == 0) return InLogType(kind_.reporters.shouldLog).Error("no current time supplied");
  // There is no place for a status record here, so the disabled flag is left as it is.
  if (enable_ && stopWhenFull_ && buffer_.IsFull()) return false;

  if (!enable_) {
    SetLogDisabled(true, now, utcOffset, "logDisabled when disabled");
  } else if (StopsBeforeItStarts()) {
    SetLogDisabled(true, now, utcOffset, "logDisabled when start time is after stop time");
  } else if (!IsWithinWindow(now, utcOffset)) {
    SetLogDisabled(true, now, utcOffset, "logDisabled when start or stop time no longer valid");
  } else {
    SetLogDisabled(false, now, utcOffset, "log enabled for the first time");
    return enable_;  // that record may have filled the buffer
  }
  return false;
}

bool LogObject::StopsBeforeItStarts() const {
  // A limit that is a pattern cannot be ordered against the other, so such a pair passes.
  return !startTime_.IsPattern() && !stopTime_.IsPattern() && stopTime_ < startTime_;
}

// The start belongs to the window and the stop does not: from 08:00 to 17:00, a record is taken at
// 08:00 but not at 17:00. The UTC offset is asked for only when a limit is set.
bool LogObject::IsWithinWindow(int64_t now, BACnetUtcOffsetSource& utcOffset) const {
  return (startTime_.IsPattern() || startTime_.AtOrBeforeTime(now, utcOffset.GetUtcOffset())) &&
         (stopTime_.IsPattern() || stopTime_.AfterTime(now, utcOffset.GetUtcOffset()));
}

void LogObject::SetLogDisabled(bool disabled, int64_t now, BACnetUtcOffsetSource& utcOffset, const char* description) {
  // Acts on a change of the flag alone, so calling it every second adds one record per transition.
  // The flag is stored first because the record is built from it, and it stays changed if the
  // insert fails.
  if (std::exchange(status_.disabled, disabled) == disabled) return;
  if (!InsertLogStatusRecord({now, utcOffset.GetUtcOffset()})) {
    InLogType(kind_.reporters.shouldLog).Error("failed to insert log status of %s", description);
  }
}

// Properties

PropertyResult LogObject::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  // Declined and failed are different answers: a declined property is passed back as it is, while
  // a failed one becomes an abort below.
  if (BelongsToBufferReadyAlgorithm(context, read.property)) return PropertyResult::declined;
  const PropertyResult result = ReadOwnValue(read);
  if (!result.IsFailed()) return result;
  return Abort({read.error, InPropertyRead()}, AbortReason::other,
               "Failed to insert EventLog property value (allocation or insert failure)");
}

PropertyResult LogObject::ReadOwnValue(const PropertyRead& read) const {
  switch (read.property) {
    case PropertyId::bufferSize:
      return read.Answer<BACnetPrimitiveUINT>(GetBufferSize());
    case PropertyId::recordCount:
      return read.Answer<BACnetPrimitiveUINT>(GetRecordCount());
    case PropertyId::totalRecordCount:
      return read.Answer<BACnetPrimitiveUINT>(totalRecordCount_);
    case PropertyId::notificationThreshold:
      return read.Answer<BACnetPrimitiveUINT>(notificationThreshold_);
    case PropertyId::recordsSinceNotification:
      return read.Answer<BACnetPrimitiveUINT>(recordsSinceNotification_);
    case PropertyId::lastNotifyRecord:  // without a BUFFER_READY algorithm nothing is ever notified
      return read.Answer<BACnetPrimitiveUINT>(0u);
    case PropertyId::enable:
      return read.Answer<BACnetPrimitiveBOOL>(enable_);
    case PropertyId::stopWhenFull:
      return read.Answer<BACnetPrimitiveBOOL>(stopWhenFull_);
    case PropertyId::startTime:
      return read.AnswerCopyOf(startTime_);
    case PropertyId::stopTime:
      return read.AnswerCopyOf(stopTime_);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult LogObject::RefuseDatatype(const PropertyWrite& write, const char* propertyName, const LogSite& site) {
  return Error({write.error, site}, ErrorClass::property, ErrorCode::invalidDataType, "not a valid value for %s",
               propertyName);
}

PropertyResult LogObject::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  if (BelongsToBufferReadyAlgorithm(context, write.property)) return PropertyResult::declined;
  const auto writeTime = [this, &write](BACnetDateTime& limit, const char* propertyName) {
    const auto* written = write.value.GetAs<BACnetDateTime>();
    if (!written || !written->IsValid()) return RefuseDatatype(write, propertyName, InPropertyWrite());
    // No status record is made here. The next ShouldLog compares the clock with the new limit and
    // logs the change if there is one.
    return PropertyResult::From(limit.SetDateTime(written->GetDate(), written->GetTime()), write.error);
  };

  switch (write.property) {
    case PropertyId::enable:
      return WriteEnable(context, write);
    case PropertyId::recordCount:
      return WriteRecordCount(context, write);
    case PropertyId::stopWhenFull:
      return WriteStopWhenFull(context, write);
    case PropertyId::startTime:
      return writeTime(startTime_, "startTime");
    case PropertyId::stopTime:
      return writeTime(stopTime_, "stopTime");
    case PropertyId::notificationThreshold: {
      const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
      if (!written) return RefuseDatatype(write, "notificationThreshold", InPropertyWrite());
      notificationThreshold_ = written->GetValue();
      return PropertyResult::served;
    }
    default:
      return PropertyResult::declined;
  }
}

PropertyResult LogObject::WriteEnable(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!written) return RefuseDatatype(write, "enable", InPropertyWrite());
  // Checked before enable_ changes, so a refused write has no effect. The buffer has to be purged,
  // or Stop_When_Full turned off, first.
  if (written->GetValue() && stopWhenFull_ && buffer_.IsFull()) {
    return Error({write.error, InPropertyWrite()}, ErrorClass::object, ErrorCode::logBufferFull, "log buffer is full");
  }
  enable_ = written->GetValue();
  // The two flags are opposites when in step. Writing TRUE to a log that is already running has
  // disabled = false and enable_ = true, so no record is due.
  if (status_.disabled != enable_) return PropertyResult::served;

  const LogTime time = GetTimeOfWrite(context);
  BACnetFixedUtcOffsetSource utcOffset(time.utcOffset);
  // Enabled but outside its window, the log still takes no records, so disabled stays set until
  // ShouldLog finds the window open. A time of 0 means an unknown clock and skips this test.
  if (enable_ && time.now != 0 && !IsWithinWindow(time.now, utcOffset)) return PropertyResult::served;
  status_.disabled = !enable_;
  InsertLogStatusRecord(time);
  return PropertyResult::served;
}

PropertyResult LogObject::WriteRecordCount(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!written) return RefuseDatatype(write, "recordCount", InPropertyWrite());
  if (written->GetValue() != 0) {
    return Error({write.error, InPropertyWrite()}, ErrorClass::property, ErrorCode::invalidValueInThisState,
                 "if writing to the record count, value must be a 0 to clear the buffer");
  }
  Purge(context);
  return PropertyResult::served;
}

PropertyResult LogObject::WriteStopWhenFull(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!written) return RefuseDatatype(write, "stopWhenFull", InPropertyWrite());
  // Room for one record at most means that the log has to stop at once. The status record is
  // inserted while stopWhenFull_ is still false, since Insert would otherwise turn it away from a
  // full buffer. With two or more places left, Insert does the closing later.
  if (written->GetValue() && !stopWhenFull_ && GetBufferSize() - GetRecordCount() <= 1) {
    status_.disabled = true;
    InsertLogStatusRecord(GetTimeOfWrite(context));
    enable_ = false;
  }
  stopWhenFull_ = written->GetValue();
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
