#include "stack/services/security/BACnetAuditLogQueryACK.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

namespace {

constexpr uint8_t kRecordsTag = 1;

Failed Refuse(FieldReader& reader, const Refusal& refusal, Numbers numbers = {}) {
  return Reporter(BACnetAuditLogQueryACK::kSchema, "Decode")
      .Refuse(refusal, RejectReason::invalidTag, reader.GetError(), numbers);
}

}  // namespace

// AuditLogQuery-ACK ::= SEQUENCE { audit-log [0] BACnetObjectIdentifier,
//     records [1] SEQUENCE OF BACnetAuditLogRecordResult, no-more-items [2] BOOLEAN }
constinit const Schema BACnetAuditLogQueryACK::kSchema{
    .name = "BACnetAuditLogQueryACK",
    .datatype = Datatype::auditLogQueryAck,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .cloneFailed = "Out of memory when cloning %s",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetAuditLogQueryACK::auditLog_>(0, "AuditLog").LoggedAs("AuditLogQuery-ACK audit-log"),
        Check<&BACnetAuditLogQueryACK::CheckAuditLog>(),
        Context<&BACnetAuditLogQueryACK::records_>(kRecordsTag, "Record")
            .RenderItems()
            .DecodedBy<&BACnetAuditLogQueryACK::ReadRecords>()
            .EncodedBy<&BACnetAuditLogQueryACK::WriteRecords>(),
        Context<&BACnetAuditLogQueryACK::noMoreItems_>(2, "NoMoreItems").LoggedAs("AuditLogQuery-ACK no-more-items"),
    }};

bool BACnetAuditLogQueryACK::CheckAuditLog(FieldReader& reader) const {
  const ObjectType type = auditLog_.GetObjectType();
  if (type == ObjectType::auditLog) return true;
  return Refuse(
      reader,
      {"AuditLogQuery-ACK audit-log is not an Audit Log object identifier [%u]", RejectReason::parameterOutOfRange},
      {static_cast<uint64_t>(type)});
}

// Unlike other lists, this one is limited only by the size of the PDU.
bool BACnetAuditLogQueryACK::ReadRecords(FieldReader& reader) {
  if (!reader.ReadOpening(kRecordsTag)) return Refuse(reader, "Failed to decode AuditLogQuery-ACK records opening tag");
  while (!reader.IsAtEnd() && !reader.IsNextClosing(kRecordsTag)) {
    if (!ReadRecord(reader)) return false;
  }
  if (!reader.ReadClosing(kRecordsTag)) return Refuse(reader, "Failed to decode AuditLogQuery-ACK records closing tag");
  return true;
}

bool BACnetAuditLogQueryACK::ReadRecord(FieldReader& reader) {
  if (!reader.PeekTag()) return Refuse(reader, "Failed to peek AuditLogQuery-ACK records element");
  auto record = TryMake<BACnetAuditLogRecordResult>();
  if (record && !reader.Read(*record))
    return Refuse(reader, {"Failed to decode AuditLogQuery-ACK record", kRecordNothing});
  if (records_.InsertObjectAndTakeControl(std::move(record))) return true;
  return Refuse(reader, {"Out of memory when storing an AuditLogQuery-ACK record", AbortReason::outOfResources});
}

bool BACnetAuditLogQueryACK::WriteRecords(FieldWriter& writer) const {
  const Reporter report(kSchema, "Encode");
  if (!writer.WriteOpening(kRecordsTag)) return report.Say("Failed to encode AuditLogQuery-ACK records opening tag");
  for (const BACnetAuditLogRecordResult& record : records_) {
    if (!writer.Write(record)) return report.Say("Failed to encode AuditLogQuery-ACK record");
  }
  if (!writer.WriteClosing(kRecordsTag)) return report.Say("Failed to encode AuditLogQuery-ACK records closing tag");
  return true;
}

}  // namespace QVRBACnetStack
