#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/types/logs/BACnetAuditLogRecordResult.h"

namespace QVRBACnetStack {

// A page of the records that a query found in an Audit Log object (clause 13.19).
class BACnetAuditLogQueryACK final : public ServiceAck<BACnetAuditLogQueryACK, ConfirmedService::auditLogQuery> {
 public:
  static const Schema kSchema;

  // False, too, for a copy that lost its records for lack of memory.
  bool IsValid() const override { return BACnetConstructed::IsValid() && AreAllRecordsValid(); }
  bool AreAllRecordsValid() const { return records_.IsValid(); }

  BACnetObjectIdentifier GetAuditLog() const { return auditLog_.GetValue(); }
  const BACnetSequenceOf<BACnetAuditLogRecordResult>& GetRecords() const { return records_; }
  bool HasNoMoreItems() const { return noMoreItems_.GetValue(); }

 private:
  bool CheckAuditLog(FieldReader& reader) const;
  bool ReadRecords(FieldReader& reader);
  bool ReadRecord(FieldReader& reader);
  bool WriteRecords(FieldWriter& writer) const;

  BACnetPrimitiveObjectIdentifier auditLog_;
  BACnetSequenceOf<BACnetAuditLogRecordResult> records_;
  BACnetPrimitiveBOOL noMoreItems_;
};

}  // namespace QVRBACnetStack
