#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/types/logs/BACnetAuditNotification.h"

namespace QVRBACnetStack {

// One entry of an Audit Log: a notification, a change of the log's status, or a change of the clock.
class BACnetAuditLogRecord : public Constructed<BACnetAuditLogRecord> {
 public:
  static const Schema kSchema;

  BACnetAuditLogRecord() = default;
  // A log status or a notification that memory cannot hold leaves the copy reset and invalid.
  BACnetAuditLogRecord(const BACnetAuditLogRecord& other) : Constructed() { *this = other; }
  BACnetAuditLogRecord& operator=(const BACnetAuditLogRecord& other);
  BACnetAuditLogRecord(BACnetAuditLogRecord&&) = default;
  BACnetAuditLogRecord& operator=(BACnetAuditLogRecord&&) = default;

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }

  size_t GetMinimumMemoryCount() const override;

 private:
  static const Schema kLogDatum;

  bool ReadLogDatum(FieldReader& reader);
  bool WriteLogDatum(FieldWriter& writer) const;
  bool ReadNotification(FieldReader& reader);
  bool WriteNotification(FieldWriter& writer) const;

  BACnetDateTime timestamp_;
  BACnetPrimitiveBitSTRING logStatus_;
  BACnetAuditNotification notification_;
  BACnetPrimitiveREAL timeChange_;
};

}  // namespace QVRBACnetStack
