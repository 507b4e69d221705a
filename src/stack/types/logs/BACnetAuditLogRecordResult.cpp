#include "stack/types/logs/BACnetAuditLogRecordResult.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetAuditLogRecordResult ::= SEQUENCE { sequence-number [0] Unsigned64, log-record [1] BACnetAuditLogRecord }
constinit const Schema BACnetAuditLogRecordResult::kSchema{
    .name = "BACnetAuditLogRecordResult",
    .datatype = Datatype::auditLogRecordResult,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetAuditLogRecordResult",
    .cloneFailed = "Out of memory when cloning BACnetAuditLogRecordResult",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetAuditLogRecordResult::sequenceNumber_>(0, "SequenceNumber")
            .LoggedAs("AuditLogRecordResult sequence-number"),
        Context<&BACnetAuditLogRecordResult::logRecord_>(1, "LogRecord").LoggedAs("AuditLogRecordResult log-record"),
    }};

}  // namespace QVRBACnetStack
