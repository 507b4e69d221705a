/*
 * Checks the event summary value by encoding it, decoding it and breaking it in chosen places. One
 * reference encoding is built up in stages, so that a malformed case can keep a good prefix and
 * spoil only the member after it. The value built by hand from the same members is the counterpart
 * for encoding, comparison and truncation. The remaining tests fix what a failed decode or a
 * refused setter leaves in the object.
 */
#include <gmock/gmock.h>

#include "stack/types/events/BACnetEventSummary.h"
#include "support/Hex.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Three members: object identifier (tag 0), event state 2 (tag 1) and a bit string (tag 2). In 2A
// 05 60 the 05 counts unused bits, so the top three bits of 60 read false, true, true. MakeSummary
// must stay in step with these constants.
const std::string kUpToTimestamps = "0C 00 00 00 01 19 02 2A 05 60 ";
const std::string kUpToNotifyType = kUpToTimestamps + "3E 19 01 19 02 0C 0A 1E 00 00 3F ";
const std::string kUpToPriorities = kUpToNotifyType + "49 01 5A 05 C0 ";
const std::string kSummary = kUpToPriorities + "6E 21 0A 21 14 21 1E 6F";

BACnetEventSummary MakeSummary(NotifyType notifyType = NotifyType::event, uint32_t toNormalPriority = 30) {
  return {
      ObjectType::analogInput,
      1,
      EventState::offnormal,
      {false, true, true},
      {BACnetTimeStamp::FromSequenceNumber(1), BACnetTimeStamp::FromSequenceNumber(2), BACnetTimeStamp(10, 30, 0, 0)},
      notifyType,
      {true, true, false},
      {10, 20, toNormalPriority}};
}

TEST(EventSummary, IsTheSameBuiltOrDecoded) {
  const auto decoded = Decoded<BACnetEventSummary>(kSummary);
  EXPECT_EQ(Encoded(MakeSummary()), kSummary);
  EXPECT_EQ(Encoded(decoded), kSummary);
  // The count is in octets: 10 up to the timestamps, 11 for them, 5 for notifyType and
  // eventEnable, 8 for the priorities, 34 together.
  EXPECT_EQ(decoded.GetMinimumMemoryCount(), Hex(kSummary).size());
  EXPECT_TRUE(decoded.IsEqual(MakeSummary()));
  EXPECT_FALSE(decoded.IsEqual(MakeSummary(NotifyType::event, 31)));
  EXPECT_THAT(Rendered(decoded), testing::HasSubstr("EventTimestampToNormal[3], NotifyType[4]"));
}

TEST(EventSummary, EveryTruncationAndEverySmallerRoomFails) {
  LogCapture log;
  const std::vector<uint8_t> octets = Hex(kSummary);
  for (size_t length = 0; length < octets.size(); ++length) {
    BACnetEventSummary summary = MakeSummary();
    // Encoding comes first because it needs the filled summary. The decode then runs into that
    // same object, so the validity check also shows that its old members do not pass for a decoded
    // value.
    EXPECT_EQ(Encoded(summary, length), "abort 4") << length;
    EXPECT_THAT(DecodeFailure(summary, ToHex(Octets(octets).first(length))), testing::StartsWith("reject")) << length;
    EXPECT_FALSE(summary.IsValid());
  }
}

TEST(EventSummary, RefusesMalformedMembers) {
  // Each row keeps a good prefix and fails at the next member. 01 11 70 is 70000, a 3F stands
  // where the third timestamp belongs, 09 0A carries a context tag instead of an application tag,
  // and 21 28 is a fourth priority before the closing tag.
  const std::tuple<std::string, const char*, const char*> cases[] = {
      {"0C 00 00 00 01 1B 01 11 70", "reject 6", "eventState [70000] is outside the range 0-65535"},
      {kUpToTimestamps + "3E 19 01 19 02 3F", "reject 4", "Failed to decode eventTimestamps[2]"},
      {kUpToNotifyType + "49 03", "reject 8", "notifyType [3] is not a defined BACnetNotifyType"},
      {kUpToPriorities + "6E 09 0A 21 14 21 1E 6F", "reject 4", "Failed to decode eventPriorities[0]"},
      {kUpToPriorities + "6E 21 0A 21 14 21 1E 21 28 6F", "reject 4",
       "Failed to decode closingTag for eventPriorities"},
  };
  for (const auto& [hex, outcome, line] : cases) {
    LogCapture log;
    BACnetEventSummary summary;
    const std::string result = DecodeFailure(summary, hex);
    EXPECT_THAT(log.Take(), testing::HasSubstr(line));
    EXPECT_EQ(result, outcome) << hex;
    EXPECT_FALSE(summary.IsValid());
  }
}

TEST(EventSummary, AFailedDecodeKeepsWhatCameBeforeUnlessThePrioritiesRunOn) {
  LogCapture log;
  BACnetEventSummary summary;
  EXPECT_EQ(DecodeFailure(summary, kUpToNotifyType + "49 03"), "reject 8");
  EXPECT_EQ(summary.GetEventState(), EventState::offnormal);
  EXPECT_TRUE(summary.GetEventTimestamps()[BACnetEventTransitionBits::toNormal].IsTime());
  EXPECT_EQ(DecodeFailure(summary, kUpToPriorities + "6E 21 0A 21 14 21 1E 21 28 6F"), "reject 4");
  // The priorities failure clears even the members decoded before it, unlike the notifyType
  // failure above.
  EXPECT_TRUE(summary.IsEqual(BACnetEventSummary()));
}

TEST(EventSummary, RefusesValuesItCouldNotSend) {
  LogCapture log;
  BACnetEventSummary summary = MakeSummary(NotifyType{3});
  EXPECT_THAT(log.Take(), testing::HasSubstr("failed to set notifyType when creating BACnetEventSummary"));
  EXPECT_EQ(Encoded(summary), "abort 0");
  // Indexes run from 0 to 2, and a timestamp without a value is refused even at a good index.
  EXPECT_FALSE(summary.SetEventTimestamp(BACnetTimeStamp::FromSequenceNumber(5), 3));
  EXPECT_FALSE(summary.SetEventTimestamp({}, 0));
  EXPECT_TRUE(summary.SetEventTimestamp(BACnetTimeStamp::FromSequenceNumber(5), 0));
  EXPECT_TRUE(summary.GetEventTimestamps()[0].IsSequenceNumber());
  // The constructor was given usable eventEnable bits, but they are not kept once notifyType has
  // been refused.
  EXPECT_FALSE(summary.GetEventEnable().IsValid());
}

}  // namespace
}  // namespace QVRBACnetStack
