/*
 * Checks the ReadRange request with its three kinds of range, by position, by sequence number and
 * by time, and the acknowledgement with its flags, item count and first sequence number. The
 * acknowledgement keeps these fields in step with the items it really holds, whatever was claimed
 * on decoding. The last tests trim a list of ten items to a given encoded length and compare
 * flags, count and sequence number with what is left.
 */
#include <gmock/gmock.h>

#include "stack/services/properties/BACnetReadRangeACK.h"
#include "stack/services/properties/BACnetReadRangeRequest.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Trend Log 1 and its Log_Buffer. Both prefixes end in a space so that further octets can be
// appended directly.
const std::string kLogBuffer = "0C 05 00 00 01 19 83 ";
// The Alarm_Values of a Multi-state Input, a list of Unsigned.
const std::string kNumbers = "0C 03 40 00 01 19 07 ";

// 3E opens a range by position, 6E by sequence number and 7E by time. The counts 7F FF and 80 00
// are the limits of 16 signed bits, 32767 and -32768, and 25 05 01 00 00 00 00 is a sequence
// number of 2 to the power of 32, beyond 32 bits.
TEST(ReadRangeRequest, DecodesEachKindOfRange) {
  const std::string byTime = kLogBuffer + "7E A4 7C 05 01 03 B4 0C 00 00 00 31 FB 7F";
  ExpectRoundTrips<BACnetReadRangeRequest>({kLogBuffer, kLogBuffer + "29 01", kLogBuffer + "3E 21 01 32 7F FF 3F",
                                            kLogBuffer + "6E 21 01 32 7F FF 6F",
                                            kLogBuffer + "6E 25 05 01 00 00 00 00 32 80 00 6F", byTime});
  // FF for the hundredths means any, which is accepted and written as 00. A negative count such as
  // FB, -5, asks for items before the reference.
  const auto anyHundredths = Decoded<BACnetReadRangeRequest>(kLogBuffer + "7E A4 7C 05 01 03 B4 0C 00 00 FF 31 FB 7F");
  EXPECT_EQ(Encoded(anyHundredths), byTime);
  EXPECT_EQ(anyHundredths.GetCount(), -5);
}

// Faults inside the range must appear under the request's own name, so that the log points to the
// message concerned.
TEST(ReadRangeRequest, ReportsTheRangeAsItsDecodeAndEncode) {
  const std::pair<std::string, const char*> kCases[] = {
      {kLogBuffer + "39 01", "Not an opening tag"},
      {kLogBuffer + "3E 09 01 31 01 3F", "reference index is not application-tagged"},
      {kLogBuffer + "3E 21 01 19 01 3F", "count is not application-tagged"},
  };
  for (const auto& [hex, text] : kCases) {
    LogCapture log;
    BACnetReadRangeRequest request;
    DecodeFailure(request, hex);
    EXPECT_EQ(ReporterOf(log.Take(), text), "QVRBACnetStack::BACnetReadRangeRequest::Decode") << hex;
  }
  LogCapture log;
  const auto request = Decoded<BACnetReadRangeRequest>(kLogBuffer + "3E 21 01 31 01 3F");
  // The request takes 13 octets, 7 before the range and 6 for it, so 12 is one short and the lack
  // is met in the range.
  EXPECT_EQ(Encoded(request, 12), "abort 4");
  EXPECT_EQ(ReporterOf(log.Take(), "range"), "QVRBACnetStack::BACnetReadRangeRequest::Encode");
}

TEST(ReadRangeRequest, RefusesAMalformedRange) {
  // A range that breaks off before its count gives reject 5, but one that only lacks its closing
  // tag gives reject 4. 33 00 80 00 is 32768, one past the largest count. In the last row FF
  // stands for the seconds, and unlike the hundredths these must be specific.
  ExpectRefusals<BACnetReadRangeRequest>({
      {"", "reject 5"},
      {kLogBuffer + "39 01", "reject 4", "Not an opening tag"},
      {kLogBuffer + "4E 21 01 31 01 4F", "reject 4", "Invalid range type"},
      {kLogBuffer + "3E", "reject 5"},
      {kLogBuffer + "3E 21 01", "reject 5"},
      {kLogBuffer + "3E 09 01 31 01 3F", "reject 4", "reference index is not application-tagged"},
      {kLogBuffer + "3E 21 01 19 01 3F", "reject 4", "count is not application-tagged"},
      {kLogBuffer + "3E 21 01 31 00 3F", "reject 6", "may not be zero"},
      {kLogBuffer + "3E 21 01 33 00 80 00 3F", "reject 6", "count=[32768]"},
      {kLogBuffer + "3E 21 01 31 01", "reject 4", "Failed to decode a tag for the Range parameter"},
      {kLogBuffer + "3E 21 01 31 01 6F", "reject 4", "does not match"},
      {kLogBuffer + "7E A4 7C 05 01 03 B4 0C 00 FF 00 31 01 7F", "reject 6", "not a specific datetime"},
  });
}

// The octet after 3A 05 holds three flags in its top bits: first item, last item and more items,
// so C0 means first and last. A count of 5 over two items is written as 2, and a sequence number
// (69 07) without items is dropped.
TEST(ReadRangeAck, CountsTheItemsItHolds) {
  const std::string empty = kNumbers + "3A 05 00 49 00 5E 5F";
  const std::string two = kNumbers + "3A 05 C0 49 02 5E 21 01 21 02 5F";
  ExpectRoundTrips<BACnetReadRangeACK>({empty, two, two + " 69 07"});
  EXPECT_EQ(Encoded(Decoded<BACnetReadRangeACK>(kNumbers + "3A 05 C0 49 05 5E 21 01 21 02 5F")), two);
  EXPECT_EQ(Encoded(Decoded<BACnetReadRangeACK>(empty + " 69 07")), empty);
  // Also when the count claims items that are not there.
  const std::string claimed = kNumbers + "3A 05 C0 49 02 5E 5F";
  EXPECT_TRUE(Decoded<BACnetReadRangeACK>(claimed + " 69 07").IsEqual(Decoded<BACnetReadRangeACK>(claimed)));

  LogCapture log;
  BACnetReadRangeACK ack(ObjectType::multiStateInput, 1, PropertyId::alarmValues);
  EXPECT_EQ(Encoded(ack), "abort 0");
  // Both setters have to return false for the expression to hold, and the second runs only because
  // the first did.
  EXPECT_FALSE(ack.SetItemCount(1) || ack.SetFirstSequenceNumber(1));
  EXPECT_EQ(ReporterOf(log.Take(), "with no items"), "QVRBACnetStack::BACnetReadRangeACK::SetFirstSequenceNumber");
  ack.InsertItemDataAndTakeControl(std::make_unique<BACnetPrimitiveUINT>(1), 7);
  // An empty response discards the item and its sequence number 7, and supplies the flags whose
  // absence made the first encoding fail.
  ack.SetEmptyResponse();
  EXPECT_EQ(Encoded(ack), empty);
  log.Take();
}

// The numbers 1 to 10, two octets each, which are the whole list.
BACnetReadRangeACK TenItems(std::optional<uint32_t> firstSequenceNumber) {
  BACnetReadRangeACK ack(ObjectType::multiStateInput, 1, PropertyId::alarmValues);
  for (uint32_t item = 1; item <= 10; ++item) {
    // The same number goes with each item, but it is the number of the first one; the others
    // follow by counting on.
    ack.InsertItemDataAndTakeControl(std::make_unique<BACnetPrimitiveUINT>(item), firstSequenceNumber);
  }
  ack.SetResultFlags(true, true, false);
  return ack;
}

// What is left after the property's name, or "false".
std::string Trimmed(BACnetReadRangeACK ack, size_t maximum, bool keepLast) {
  // The ack is taken by value, so trimming does not touch the caller's list and one list can serve
  // several cases.
  LogCapture log;
  const bool fits = ack.TrimItemsToEncodedLength(maximum, keepLast);
  // Items that do not fit are no error: a trim that succeeds writes nothing.
  const std::string lines = log.Take();
  if (fits) EXPECT_EQ(lines, "");
  return fits ? Encoded(ack, maximum).substr(kNumbers.size()) : "false";
}

TEST(ReadRangeAck, TrimsAwayFromTheReference) {
  // These are the 7 octets of the names, 3 for the flags, 2 for the count and the tags 5E and 5F.
  // A sequence number and the items come on top.
  constexpr size_t kFixed = 14;
  const BACnetReadRangeACK numbered = TenItems(4294967294);
  // Five octets are set aside for the sequence number, which leaves 7 and so room for three items.
  // Counting on from 4294967294 skips 0 after the wrap: item 2 has 4294967295, item 3 has 1, and
  // item 8 has 6. Flags 60 say that the last item is here and more exist.
  EXPECT_EQ(Trimmed(numbered, kFixed + 5 + 7, true), "3A 05 60 49 03 5E 21 08 21 09 21 0A 5F 69 06");
  // Keeping the front leaves the sequence number as it was, and A0 says first item and more items.
  EXPECT_EQ(Trimmed(numbered, kFixed + 5 + 4, false), "3A 05 A0 49 02 5E 21 01 21 02 5F 6C FF FF FF FE");
  EXPECT_EQ(Trimmed(TenItems({}), kFixed + 2, true), "3A 05 60 49 01 5E 21 0A 5F");
  // One octet cannot hold an item of two, and a trim that would leave no item reports failure.
  EXPECT_EQ(Trimmed(TenItems({}), kFixed + 1, true), "false");
  EXPECT_EQ(Trimmed(numbered, 0, true), "false");
  EXPECT_EQ(kNumbers + Trimmed(numbered, kFixed + 5 + 20, true), Encoded(numbered));

  BACnetReadRangeACK wide = TenItems({});
  wide.SetFirstSequenceNumber64(4294967294);
  // A 64-bit number does not wrap: item 10 has 4294967294 + 9, which is 01 00 00 00 07. With its
  // tag and length it takes 7 octets, and the 3 left hold one item.
  EXPECT_EQ(Trimmed(wide, kFixed + 7 + 3, true), "3A 05 60 49 01 5E 21 0A 5F 6D 05 01 00 00 00 07");
}

}  // namespace
}  // namespace QVRBACnetStack
