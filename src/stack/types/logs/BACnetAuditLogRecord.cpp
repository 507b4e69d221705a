/*
 * Maps an audit log record to and from its encoding: a timestamp under tag 0, then a log-datum
 * wrapped in tag 1 that holds one of three arms. The outer schema calls ReadLogDatum and
 * WriteLogDatum, which handle the wrapping tags and pass the inside to the kLogDatum schema. That
 * schema in turn calls ReadNotification and WriteNotification for the notification arm. The read
 * and write halves mirror each other, so a change to one needs the same change in the other.
 */
#include "stack/types/logs/BACnetAuditLogRecord.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {
namespace {

// This tag wraps the whole choice, while the next one marks an arm inside it. The equal numbers
// are separate levels: a notification is written as opening 1, opening 1, body, closing 1, closing
// 1.
constexpr uint8_t kLogDatumTag = 1;
constexpr uint8_t kNotificationTag = 1;
constexpr const char* kWrongArmTag = "log-datum CHOICE tag is not the context tag its arm needs";

// The text goes through "%s", so that a percent sign in it would not be taken for a format.
bool RejectTag(const FieldReader& reader, const char* text, const LogSite& site) {
  return Reject({reader.GetError(), site}, RejectReason::invalidTag, "%s", text);
}

}  // namespace

// BACnetAuditLogRecord ::= SEQUENCE { timestamp [0] BACnetDateTime, log-datum [1] CHOICE {
//     log-status [0] BACnetLogStatus, audit-notification [1] BACnetAuditNotification, time-change [2] REAL } }
constinit const Schema BACnetAuditLogRecord::kSchema{
    .name = "BACnetAuditLogRecord",
    .datatype = Datatype::auditLogRecord,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetAuditLogRecord",
    .cloneFailed = "Out of memory when cloning BACnetAuditLogRecord",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetAuditLogRecord::timestamp_>(0, "Timestamp").LoggedAs("timestamp"),
        FieldsOf(kLogDatum)
            .DecodedBy<&BACnetAuditLogRecord::ReadLogDatum>()
            .EncodedBy<&BACnetAuditLogRecord::WriteLogDatum>(),
    }};

// Describes the inside of log-datum, without its wrapping tags. A log status must have exactly
// three bits, as the lower and upper length limits are the same constant.
constinit const Schema BACnetAuditLogRecord::kLogDatum{
    .name = "BACnetAuditLogRecord",
    .arms =
        {
            Context<&BACnetAuditLogRecord::logStatus_>(0, "LogStatus")
                .LoggedAs("logStatus")
                .LengthWithin(BACnetLogStatus::kBitCount, BACnetLogStatus::kBitCount, "logStatus has [%u] bits, not 3"),
            Context<&BACnetAuditLogRecord::notification_>(kNotificationTag, "AuditNotification")
                .DecodedBy<&BACnetAuditLogRecord::ReadNotification>()
                .EncodedBy<&BACnetAuditLogRecord::WriteNotification>(),
            Context<&BACnetAuditLogRecord::timeChange_>(2, "TimeChange").LoggedAs("timeChange"),
        },
    .badTag = "Failed to decode CHOICE tag",
    .wrongTagClass = kWrongArmTag,
    .unknownArm = "Unknown CHOICE branch",
    .noArm = "Unknown CHOICE branch",
    .unchosenIsUnequal = true,
};

// The wrapping tags are written by hand in WriteLogDatum, so they are added here to the base's
// count. A closing tag is as long as an opening one, hence the doubling; for tag number 1 that is
// one octet each, two in all.
size_t BACnetAuditLogRecord::GetMinimumMemoryCount() const {
  return BACnetConstructed::GetMinimumMemoryCount() + 2 * BACnetTag::Opening(kLogDatumTag).GetEncodedLength();
}

bool BACnetAuditLogRecord::ReadLogDatum(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!reader.ReadOpening(kLogDatumTag)) return RejectTag(reader, "Failed to decode opening tag for log-datum", site);
  // A failure inside the choice is passed on as it is, with no further line from here.
  if (!DecodeFields(kLogDatum, *this, reader)) return false;
  return reader.ReadClosing(kLogDatumTag) || RejectTag(reader, "Failed to decode closing tag for log-datum", site);
}

bool BACnetAuditLogRecord::WriteLogDatum(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  if (!writer.WriteOpening(kLogDatumTag)) return site.Error("Failed to encode opening tag for log-datum");
  if (!EncodeFields(kLogDatum, *this, writer)) return false;
  return writer.WriteClosing(kLogDatumTag) || site.Error("Failed to encode closing tag for log-datum");
}

// The opening tag doubles as the arm's own tag, so when it cannot be read the text is the one the
// schema gives for a wrong tag class.
bool BACnetAuditLogRecord::ReadNotification(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!reader.ReadOpening(kNotificationTag)) return RejectTag(reader, kWrongArmTag, site);
  if (!reader.Read(notification_)) return site.Error("Failed to decode auditNotification");
  return reader.ReadClosing(kNotificationTag) ||
         RejectTag(reader, "Failed to decode closing tag for auditNotification", site);
}

// Any failed step ends the writing at once, which can leave an opening tag already written; the
// false result tells the caller not to use the output.
bool BACnetAuditLogRecord::WriteNotification(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  if (!writer.WriteOpening(kNotificationTag)) return site.Error("Failed to encode opening tag for auditNotification");
  if (!writer.Write(notification_)) return site.Error("Failed to encode auditNotification body");
  return writer.WriteClosing(kNotificationTag) || site.Error("Failed to encode closing tag for auditNotification");
}

BACnetAuditLogRecord& BACnetAuditLogRecord::operator=(const BACnetAuditLogRecord& other) {
  // All arms are copied, not just the one in use, so nothing of the target's former arm stays
  // behind. The status and the notification may fail to get memory, which is why the copying runs
  // inside AssignWhole.
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    timestamp_ = other.timestamp_;
    logStatus_ = other.logStatus_;
    notification_ = other.notification_;
    timeChange_ = other.timeChange_;
  });
}

}  // namespace QVRBACnetStack
