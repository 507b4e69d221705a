#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT64.h"
#include "stack/types/logs/BACnetAuditLogRecord.h"

namespace QVRBACnetStack {

// One record that an AuditLogQuery found, with its position in the log.
class BACnetAuditLogRecordResult : public Constructed<BACnetAuditLogRecordResult> {
 public:
  static const Schema kSchema;

  uint64_t GetSequenceNumber() const { return sequenceNumber_.GetValue(); }
  const BACnetAuditLogRecord& GetLogRecord() const { return logRecord_; }

 private:
  BACnetPrimitiveUINT64 sequenceNumber_;
  BACnetAuditLogRecord logRecord_;
};

}  // namespace QVRBACnetStack
