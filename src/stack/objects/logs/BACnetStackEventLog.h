#pragma once

#include "stack/objects/logs/LogObject.h"

namespace QVRBACnetStack {

class BACnetEventLogDatum;

// An Event Log (clause 12.27). The stack itself puts only log-status and time-change records into it.
class BACnetStackEventLog final : public LogObject {
 public:
  static constexpr ObjectType kObjectType = ObjectType::eventLog;

  explicit BACnetStackEventLog(uint32_t bufferSize) : LogObject(kKind, bufferSize) {}

  bool InsertLogRecordAtTime(LogTime time, const BACnetEventLogDatum& datum);
  // Records the opening and closing of the logging window.
  void CheckShouldLog(int64_t now, BACnetUtcOffsetSource& utcOffset);

  void Tick(const ObjectContext& context, DeviceTick& tick) override;
  void FinishTick(const ObjectContext& context, DeviceTick& tick) override { NoteNewRecords(context, tick); }
  bool RecordTimeChange(const ObjectContext& context, const TimeChange& change) override;

 private:
  static const Kind kKind;

  std::unique_ptr<BACnetObjectBase> MakeStatusRecord(LogTime time, const BACnetLogStatus& status) const override;
};

}  // namespace QVRBACnetStack
