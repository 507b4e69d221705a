// The records of trend logs and audit logs.

#include <gmock/gmock.h>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/types/logs/BACnetAuditLogRecordResult.h"
#include "stack/types/logs/BACnetLogMultipleRecord.h"
#include "stack/types/logs/BACnetLogRecord.h"
#include "stack/types/logs/OperationInfo.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// The same instant that AtNoon spells out in octets: A4 7C 05 01 03 is Wednesday 1 May 2024 (7C is
// 124, counted from 1900) and B4 0C 00 00 00 is 12:00. Records built from this number are compared
// with AtNoon, so the two must change together.
constexpr int64_t kNoon = 1714564800;  // 2024-05-01 12:00:00 UTC

// A record with that timestamp.
std::string AtNoon(std::string_view rest) { return "0E A4 7C 05 01 03 B4 0C 00 00 00 0F " + std::string(rest); }

// The content of a bit string, from its extended length on.
std::string ZeroBits(size_t count) {
  // One octet holds the length, one the number of unused bits, and the rest the bits rounded up to
  // whole octets: 2 + 32 for 256 bits, 2 + 33 for 257. Length values above 253 announce a longer
  // form, so the single length octet serves up to 2016 bits.
  std::vector<uint8_t> octets(2 + (count + 7) / 8);
  // The length leaves out its own octet, which gives 33 for 256 bits and 34 for 257.
  octets[0] = static_cast<uint8_t>(octets.size() - 1);
  // The outer remainder turns 8 into 0 when the bits fill their last octet: 256 bits leave 0
  // unused, 257 leave 7.
  octets[1] = static_cast<uint8_t>((8 - count % 8) % 8);
  return ToHex(octets);
}

// The context tag number picks the arm. BACnetSingleLogData has neither a log status nor a time
// change, so its arms from boolean to failure sit one number below those of BACnetLogDatum, and
// its arm for other values is 8 instead of 10.
TEST(LoggedValues, RoundTripOnEveryArm) {
  ExpectRoundTrips<BACnetLogDatum>({"0A 05 40", "19 01", "2C 41 AC 00 00", "39 05", "49 05", "59 FB", "6A 05 40", "78",
                                    "8E 91 02 91 1F 8F", "9C 41 AC 00 00", "AE 21 01 72 00 61 AF", "AE AF",
                                    "0D " + ZeroBits(256)});
  // 21 01 carries number 2, like the REAL arm, but as an application tag, so the tag class counts
  // as well as the number. A bit string of 257 bits ends in an abort instead of a reject, on both
  // arms that can hold one.
  ExpectRefusals<BACnetLogDatum>({
      {"B9 01", "reject 4", "invalid context tag"},
      {"21 01", "reject 4", "not a context tag"},
      {"0D " + ZeroBits(257), "abort 0", "from log status"},
      {"6D " + ZeroBits(257), "abort 0", "from bitstring value"},
  });
  ExpectRoundTrips<BACnetSingleLogData>(
      {"09 01", "1C 41 AC 00 00", "29 05", "39 05", "49 FB", "5A 05 40", "68", "7E 91 02 91 1F 7F", "8E 21 01 8F"});
  ExpectRefusals<BACnetSingleLogData>({{"99 01", "reject 4", "invalid context tag"}});
}

TEST(LoggedValues, PutASampleOnTheArmOfItsDatatype) {
  // Columns are the sample with its application tag, then its encoding as a BACnetLogDatum and as
  // a BACnetSingleLogData. A character string, or two primitives in a row, has no arm of its own
  // and goes inside the brackets of the last arm with its application tags kept.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"11", "19 01", "09 01"},
      {"44 41 AC 00 00", "2C 41 AC 00 00", "1C 41 AC 00 00"},
      {"91 05", "39 05", "29 05"},
      {"21 05", "49 05", "39 05"},
      {"31 FB", "59 FB", "49 FB"},
      {"00", "78", "68"},
      {"85 " + ZeroBits(256), "6D " + ZeroBits(256), "5D " + ZeroBits(256)},
      {"85 " + ZeroBits(257), "abort 0", "abort 0"},
      {"72 00 61", "AE 72 00 61 AF", "8E 72 00 61 8F"},
      {"21 01 21 02", "AE 21 01 21 02 AF", "8E 21 01 21 02 8F"},
  };
  for (const auto& [hex, datum, single] : cases) {
    const auto sample = Decoded<BACnetAbstractSyntaxType>(hex);
    EXPECT_EQ(Encoded(BACnetLogDatum(sample)), datum);
    EXPECT_EQ(Encoded(BACnetSingleLogData(sample)), single);
  }

  // 2^32 is the first number that needs five octets. It does not go on the unsigned arm but inside
  // the brackets of arm 10, with its application tag.
  const BACnetAbstractSyntaxType large(std::make_unique<BACnetPrimitiveUINT64>(uint64_t{1} << 32));
  EXPECT_EQ(Encoded(BACnetLogDatum(large)), "AE 25 05 01 00 00 00 00 AF");
  EXPECT_FALSE(BACnetLogDatum(BACnetAbstractSyntaxType()).IsValid());
  // An error class and code make the failure arm: property is 2 and unknownObject is 31, or 1F.
  EXPECT_EQ(Encoded(BACnetSingleLogData(ErrorClass::property, ErrorCode::unknownObject)), "7E 91 02 91 1F 7F");
  // A float alone does not settle the arm, since a REAL value and a time change both hold one, so
  // the caller names it. Naming an arm of another datatype, as with integerValue below, leaves the
  // datum invalid.
  EXPECT_EQ(Encoded(BACnetLogDatum(3.5f, BACnetLogDatum::timeChange)), "9C 40 60 00 00");
  EXPECT_EQ(Encoded(BACnetLogDatum(BACnetLogStatus(false, true, false), BACnetLogDatum::logStatus)), "0A 05 40");
  EXPECT_FALSE(BACnetLogDatum(3.5f, BACnetLogDatum::integerValue).IsValid());
}

TEST(LoggedValues, ASetterTakesNoMoreBitsThanADecodeWould) {
  // Created before the loop so that it also holds what the constructors report, not only the
  // setter.
  LogCapture log;
  for (const size_t count : {256u, 257u}) {
    const BACnetPrimitiveBitSTRING bits(std::vector<bool>(count, true));
    const bool fits = count <= BACnetLoggedValue::kMaxBitCount;
    BACnetLogDatum status(bits, BACnetLogDatum::logStatus);
    BACnetLogDatum value(bits, BACnetLogDatum::bitstringValue);
    BACnetSingleLogData single;
    EXPECT_EQ(status.IsValid(), fits);
    EXPECT_EQ(value.IsValid(), fits);
    EXPECT_EQ(single.SetBitstringValue(bits), fits);
    // The longest string the setter takes must also pass the decoder, or a stored record could not
    // be read back.
    if (fits) {
      EXPECT_TRUE(Decoded<BACnetLogDatum>(Encoded(value)).IsValid());
    }
  }
  // The order of these lines and other lines between them do not matter here, unlike the
  // ElementsAre check on the untimed record.
  EXPECT_THAT(
      log.TakeMessages(),
      testing::IsSupersetOf({"Error: the log status bit string is not valid", "Error: failed to set log status",
                             "Error: the bitstring value is not valid", "Error: failed to set bitstring value"}));
}

TEST(LogRecord, IsGivenFourStatusFlagsOrNone) {
  // 2A 04 00 leaves four of eight bits unused and so holds four flags; 2A 05 00 holds three.
  // Decoding keeps both as they came, while the constructor below refuses three.
  const std::string plain = AtNoon("1E 2C 41 AC 00 00 1F");
  ExpectRoundTrips<BACnetLogRecord>({plain, plain + " 2A 04 00", plain + " 2A 05 00"});

  const BACnetDateTime noon(kNoon, 0);
  const BACnetLogDatum datum(21.5f, BACnetLogDatum::realValue);
  const BACnetStatusFlags clear(false, false, false, false);
  BACnetLogRecord record(noon, datum, &clear);
  EXPECT_EQ(Encoded(record), plain + " 2A 04 00");
  EXPECT_EQ(Rendered(record), "LogRecord(Timestamp[0], <LogDatum>[1], StatusFlags[2])");
  // Setting the record without flags drops those it had, so no stale third field is encoded.
  EXPECT_TRUE(record.SetLogRecord(noon, datum));
  EXPECT_EQ(Encoded(record), plain);

  // A log status is a bit string too and is accepted as the argument type, so the count of bits
  // has to be checked at run time.
  const BACnetLogStatus threeBits(false, false, false);
  EXPECT_FALSE(BACnetLogRecord(noon, datum, &threeBits).IsValid());
  EXPECT_FALSE(BACnetLogRecord(noon, BACnetLogDatum()).IsValid());
  EXPECT_FALSE(BACnetLogRecord(BACnetDateTime(), datum).IsValid());
}

TEST(LogMultipleRecord, HoldsSamplesAStatusOrATimeChange) {
  ExpectRoundTrips<BACnetLogMultipleRecord>({AtNoon("1E 0A 05 40 1F"), AtNoon("1E 1E 1F 1F"),
                                             AtNoon("1E 1E 09 01 68 1F 1F"), AtNoon("1E 2C 40 60 00 00 1F")});
  ExpectRoundTrips<BACnetLogData>({"0A 05 40", "1E 1F", "1E 09 01 68 1F", "2C 40 60 00 00"});
  ExpectRefusals<BACnetLogData>(
      {{"39 01", "reject 4", "invalid context tag"}, {"21 01", "reject 4", "not a context tag"}});
  // The status is one bit over the 256 that a log status may have, and Clone answers with null
  // instead of a partial copy.
  EXPECT_EQ(Decoded<BACnetLogData>("0D " + ZeroBits(257)).Clone(), nullptr);

  auto data = std::make_unique<BACnetLogData>(3.5f);
  EXPECT_EQ(data->GetTimeChange(), 3.5f);
  EXPECT_EQ(data->GetSingleLogData(0), nullptr);
  for (const char* sample : {"09 01", "68"}) {
    // The first sample switches the data from the time change to a list, which is why
    // GetTimeChange is empty afterwards. The samples keep their order of insertion, 09 01 before
    // 68.
    EXPECT_TRUE(data->InsertSingleLogDataAndTakeControl(CloneOf(Decoded<BACnetSingleLogData>(sample))));
  }
  EXPECT_EQ(data->GetLogDataSize(), 2u);
  EXPECT_EQ(data->GetTimeChange(), std::nullopt);
  // The last argument is an offset in minutes that is subtracted from the time: 13:00 less 60
  // minutes gives the 12:00 of AtNoon.
  EXPECT_EQ(Encoded(BACnetLogMultipleRecord(kNoon + 3600, std::move(data), 60)), AtNoon("1E 1E 09 01 68 1F 1F"));

  // A record needs data, data with a chosen arm, and a time that is not negative; these three
  // lines break one of the conditions at a time.
  EXPECT_FALSE(BACnetLogMultipleRecord(kNoon, nullptr, 0).IsValid());
  EXPECT_FALSE(BACnetLogMultipleRecord(kNoon, std::make_unique<BACnetLogData>(), 0).IsValid());
  EXPECT_FALSE(BACnetLogMultipleRecord(-1, std::make_unique<BACnetLogData>(3.5f), 0).IsValid());
}

TEST(LogMultipleRecord, DataWithoutATimeIsNotCopied) {
  LogCapture log;
  const BACnetLogMultipleRecord untimed(-1, std::make_unique<BACnetLogData>(3.5f), 0);
  // Discards what the constructor reported about the same bad time, so that the exact list below
  // holds the messages of Clone alone.
  log.Take();
  EXPECT_EQ(untimed.Clone(), nullptr);
  EXPECT_THAT(log.TakeMessages(),
              testing::ElementsAre("Error: the timestamp is invalid", "Error: Failed to set the timestamp",
                                   "Error: Failed to set the cloned values"));
}

TEST(LogMultipleRecord, DataThatCannotBeClonedIsToldAsTheRecords) {
  const auto record = Decoded<BACnetLogMultipleRecord>(AtNoon("1E 0D " + ZeroBits(257) + " 1F"));
  // Starts after the decode, so the lines examined come from Clone.
  LogCapture log;
  EXPECT_EQ(record.Clone(), nullptr);
  const std::string lines = log.Take();
  EXPECT_EQ(ReporterOf(lines, "LogData does not exist"), "QVRBACnetStack::BACnetLogMultipleRecord::Clone");
  EXPECT_EQ(ReporterOf(lines, "Failed to set the logData"), "QVRBACnetStack::BACnetLogMultipleRecord::Clone");
  EXPECT_EQ(ReporterOf(lines, "Failed to set the cloned values"), "QVRBACnetStack::BACnetLogMultipleRecord::Clone");
  // ReporterOf gives an empty string when no line has the text. The failure must be told by the
  // record's own Clone and not by a general helper.
  EXPECT_EQ(ReporterOf(lines, "failed to clone value"), "");
}

// The three required fields, with others after the operation and after the target device.
std::string Notification(std::string_view middle = "", std::string_view end = "") {
  // Source device 7 in field 2, operation 63 (3F) in field 4 and target device 8 in field 10.
  // Fields are in ascending order, so `middle` takes fields 5 to 9 and `end` those from 11 on.
  return "2E 0C 02 00 00 07 2F 49 3F " + std::string(middle) + " AE 0C 02 00 00 08 AF " + std::string(end);
}

TEST(AuditNotification, ChecksEachFieldThatIsPresent) {
  // The last case fills the optional fields and puts the numeric ones at their maxima: FF, FF FF
  // and FF for fields 7 to 9, and priority 16 (10). Fields 15 and 16 need a second tag octet, as
  // in FE 0F and FF 0F.
  ExpectRoundTrips<BACnetAuditNotification>({
      Notification(),
      Notification("6A 00 61"),
      "0E 19 01 0F 1E 19 02 1F 2E 0C 02 00 00 07 2F 3C 00 00 00 01 49 01 5A 00 61 6A 00 62 79 FF 8A FF FF 99 FF "
      "AE 0C 02 00 00 08 AF BC 00 00 00 02 CE 09 55 CF D9 10 EE 21 01 EF FE 0F FF 0F FE 10 91 02 91 20 FF 10",
  });
  // The numbers here lie one past a limit: operation 64 after the accepted 63, 256 and 65536 after
  // the accepted maxima, priorities 0 and 17 around 1 to 16. A missing required field gives reject
  // 5, while an optional field that begins but cannot be read gives reject 4 and is not taken as
  // absent.
  ExpectRefusals<BACnetAuditNotification>({
      {"2E 0C 02 00 00 07 2F 49 40", "reject 6", "operation=[64]"},
      {"2E 0C 02 00 00 07 2F 49 01", "reject 5", "Failed to decode targetDevice"},
      {"09 01 " + Notification(), "reject 4", "Malformed optional sourceTimestamp"},
      {"0E 1B 01 00 00 0F " + Notification(), "reject 4", "Malformed optional sourceTimestamp"},
      // A closing tag where an optional field may begin announces that field.
      {"0F " + Notification(), "reject 4", "Malformed optional sourceTimestamp"},
      {"1F " + Notification(), "reject 4", "Malformed optional targetTimestamp"},
      {Notification("", "CF"), "reject 4", "Malformed optional targetProperty"},
      {Notification("", "EF"), "reject 4", "Malformed optional targetValue"},
      {Notification("", "FF 0F"), "reject 4", "Malformed optional currentValue"},
      {Notification("", "FF 10"), "reject 4", "Malformed optional result"},
      {Notification("7A 01 00"), "reject 6", "invoke-id=[256]"},
      {Notification("8B 01 00 00"), "reject 6", "source-user-id=[65536]"},
      {Notification("9A 01 00"), "reject 6", "source-user-role=[256]"},
      {Notification("", "D9 00"), "reject 6", "targetPriority"},
      {Notification("", "D9 11"), "reject 6", "targetPriority"},
      {Notification("", "E9 01"), "reject 4", "Malformed optional targetValue"},
  });
  EXPECT_EQ(Rendered(Decoded<BACnetAuditNotification>(Notification())),
            "AuditNotification(SourceDevice[2], <AuditOperation>[4], TargetDevice[10])");
}

TEST(AuditLogRecord, WrapsItsChoiceInTheLogDatumTags) {
  const std::string notified = AtNoon("1E 1E " + Notification() + "1F 1F");
  ExpectRoundTrips<BACnetAuditLogRecord>({AtNoon("1E 0A 05 40 1F"), notified, AtNoon("1E 2C 40 60 00 00 1F")});
  EXPECT_EQ(Decoded<BACnetAuditLogRecord>(notified).GetMinimumMemoryCount(), Hex(notified).size());
  // The tag number chooses the arm before the form of the tag is checked. So 19 01 and 21 01 fail
  // as wrong forms of arms 1 and 2, and only 39 01 is an unknown branch. The inner and the outer
  // closing tag are each checked.
  ExpectRefusals<BACnetAuditLogRecord>({
      {AtNoon("0A 05 40"), "reject 4", "opening tag for log-datum"},
      {AtNoon("1E 0A 04 40 1F"), "reject 6", "[4] bits"},
      {AtNoon("1E 19 01 1F"), "reject 4", "its arm needs"},
      {AtNoon("1E 21 01 1F"), "reject 4", "its arm needs"},
      {AtNoon("1E 39 01 1F"), "reject 4", "Unknown CHOICE branch"},
      {AtNoon("1E 1E " + Notification() + "09 01"), "reject 4", "closing tag for auditNotification"},
      {AtNoon("1E 0A 05 40 2F"), "reject 4", "closing tag for log-datum"},
  });

  // The first sequence number is 2^40, in six octets, so it must not be cut to 32 bits.
  ExpectRoundTrips<BACnetAuditLogRecordResult>(
      {"0D 06 01 00 00 00 00 00 1E " + notified + " 1F", "09 01 1E " + notified + " 1F"});
  ExpectRefusals<BACnetAuditLogRecordResult>({{"09 01", "reject 5"}});
}

TEST(OperationInfo, RefusesNumbersThatNoOperationHas) {
  ExpectRoundTrips<BACnetAcknowledgeAlarmInfo>({"0A FF FF 1E 19 01 1F"});
  ExpectRefusals<BACnetAcknowledgeAlarmInfo>({{"0B 01 00 00 1E 19 01 1F", "reject 6"}});
  // 9 and 64 are accepted and 10 and 63 are not, which marks a gap between the standard operations
  // and the proprietary ones. 65535 is the last number accepted.
  ExpectRoundTrips<BACnetLifeSafetyOperationInfo>({"09 01 19 09", "09 01 19 40", "09 01 1A FF FF"});
  ExpectRefusals<BACnetLifeSafetyOperationInfo>(
      {{"09 01 19 0A", "reject 6"}, {"09 01 19 3F", "reject 6"}, {"09 01 1B 01 00 00", "reject 6", "above 65535"}});
}

}  // namespace
}  // namespace QVRBACnetStack
