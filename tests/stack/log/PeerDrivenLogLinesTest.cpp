#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"

#include <gmock/gmock.h>

#include "stack/log/BACnetStackLog.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using namespace std::chrono_literals;
using QVRLog::PeerDrivenLogLines;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using TimePoint = std::chrono::steady_clock::time_point;

TimePoint fakeNow = TimePoint{} + 1h;
TimePoint FakeClock() { return fakeNow; }

void Bad(int number) { Log().Error("bad %d", number); }

struct PeerDrivenLogLinesTest : testing::Test {
  ~PeerDrivenLogLinesTest() override {
    fakeNow += 1h;
    QVRLog::WriteHeldBackLogLineCounts();
    QVRLog::LimitPeerDrivenLogLines(nullptr);
  }
  LogCapture log;
};

// Only what a peer's input drives is limited, and only once the program asks; a line held and then dropped has not
// been written, so the next one is.
TEST_F(PeerDrivenLogLinesTest, AreLimitedOnlyWhereAndWhenAskedFor) {
  {
    const PeerDrivenLogLines peerDriven;
    Bad(0), Bad(1);
  }
  QVRLog::LimitPeerDrivenLogLines(FakeClock);
  Bad(2), Bad(3);
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 0", "Error: bad 1", "Error: bad 2", "Error: bad 3"));

  {
    const PeerDrivenLogLines peerDriven;
    PeerDrivenLogLines::NameSender("0A:0B:0C:0D:0E:0F");
    Bad(4), Bad(4), Bad(4);
  }
  fakeNow += 59s;
  QVRLog::WriteHeldBackLogLineCounts();
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 4"));
  fakeNow += 1s;
  QVRLog::WriteHeldBackLogLineCounts();
  EXPECT_THAT(log.TakeMessages(),
              ElementsAre("Error: 2 more like \"bad 4\" in the last minute, not written one by one, from "
                          "0A:0B:0C:0D:0E:0F"));

  fakeNow += 5min;
  {
    const PeerDrivenLogLines peerDriven;
    {
      HeldLogLines firstAttempt;
      Bad(7);
      firstAttempt.Drop();
    }
    Bad(8), Bad(8);
  }
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 8"));
}

// A count goes where the kind's lines go: into a hold that is open, in its place among the held lines, and out of it
// even when the hold is dropped, since the lines that it counts were never part of the attempt.
TEST_F(PeerDrivenLogLinesTest, ACountGoesThroughTheHoldThatIsOpen) {
  QVRLog::LimitPeerDrivenLogLines(FakeClock);
  const PeerDrivenLogLines peerDriven;
  const std::string count = "Error: 2 more like \"bad 1\" in the last minute, not written one by one";
  Bad(1), Bad(1), Bad(1);
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 1"));
  fakeNow += 61s;
  {
    HeldLogLines attempt;
    Log().Notice("tried");
    Bad(1);
    EXPECT_THAT(log.TakeMessages(), IsEmpty());
  }
  EXPECT_THAT(log.TakeMessages(), ElementsAre("FYI: tried", count, "Error: bad 1"));

  Bad(1), Bad(1);
  fakeNow += 61s;
  {
    HeldLogLines outer;
    {
      HeldLogLines attempt;
      Bad(1);
    }
    outer.Drop();
  }
  EXPECT_THAT(log.TakeMessages(), ElementsAre(count));
  // The line dropped was not written, so the next one is.
  Bad(1);
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 1"));
}

// The codec writes every field's failure of a schema at one place: each field's is a kind of its own.
TEST_F(PeerDrivenLogLinesTest, EachFieldsFailureOfASchemaIsWrittenInFull) {
  QVRLog::LimitPeerDrivenLogLines(FakeClock);
  const auto decodeFrom = [](const char* sender, std::string_view hex) {
    const PeerDrivenLogLines peerDriven(sender);
    BACnetReadPropertyRequest request;
    DecodeFailure(request, hex);
  };
  decodeFrom("A", "0C 00 00");
  decodeFrom("B", "0C 00 00 00 01");
  decodeFrom("B", "0C 00 00 00 01");
  decodeFrom("C", "0C 00 00");
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("Failed to decode objectIdentifier"));
  EXPECT_THAT(lines, HasSubstr("Failed to decode propertyIdentifier"));
  fakeNow += 1min;
  QVRLog::WriteHeldBackLogLineCounts();
  EXPECT_THAT(log.Take(), HasSubstr("from C"));
}

}  // namespace
}  // namespace QVRBACnetStack
