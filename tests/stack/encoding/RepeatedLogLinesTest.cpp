#include "stack/encoding/RepeatedLogLines.h"

#include <gmock/gmock.h>

#include "stack/encoding/BACnetStackLog.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using TimePoint = RepeatedLogLines::TimePoint;

std::vector<std::string> written;
void Collect(const char* text) { written.emplace_back(text); }

struct RepeatedLogLinesTest : testing::Test {
  RepeatedLogLinesTest() { written.clear(); }

  // Admits a line as the log does, and keeps "<file>:<line> - " as its lead.
  bool Line(const char* file, unsigned line, TimePoint at) {
    RepeatedLogLines::Place* place = lines.Admit(file, line, at);
    if (place) RepeatedLogLines::KeepLead(*place, std::string(file) + ":" + std::to_string(line) + " - ");
    return place != nullptr;
  }

  static std::string Count(const std::string& lead, int count) {
    return lead + std::to_string(count) + " more like this in the last minute, not written one by one\n";
  }

  RepeatedLogLines lines{Collect};
  TimePoint start = TimePoint{} + 1h;
};

TEST_F(RepeatedLogLinesTest, TheFirstIsWrittenThenACountOnceAMinuteWhileTheyGoOn) {
  EXPECT_TRUE(Line("a.cpp", 1, start));
  for (int second = 0; second < 1000; ++second) EXPECT_FALSE(Line("a.cpp", 1, start + second * 59ms));
  lines.WriteCountsDue(start + 59s);
  EXPECT_THAT(written, IsEmpty());
  lines.WriteCountsDue(start + 60s);
  lines.WriteCountsDue(start + 61s);
  EXPECT_THAT(written, ElementsAre(Count("a.cpp:1 - ", 1000)));

  // The count began a new minute: a steady stream gives one line a minute, and after a quiet minute the next is whole.
  written.clear();
  EXPECT_FALSE(Line("a.cpp", 1, start + 100s));
  EXPECT_FALSE(Line("a.cpp", 1, start + 119s));
  lines.WriteCountsDue(start + 120s);
  EXPECT_THAT(written, ElementsAre(Count("a.cpp:1 - ", 2)));
  EXPECT_FALSE(lines.IsHoldingBack());
  EXPECT_TRUE(Line("a.cpp", 1, start + 180s));
}

TEST_F(RepeatedLogLinesTest, EachPlaceHasItsOwnCount) {
  static const char kOtherFile[] = "a.cpp";  // the same name, but another file's literal
  for (const auto& [file, line] : {std::pair{"a.cpp", 1U}, {"a.cpp", 2U}, {kOtherFile, 1U}}) {
    EXPECT_TRUE(Line(file, line, start));
    EXPECT_FALSE(Line(file, line, start + 1s));
  }
  // A line due in full first writes what its place still owes, whether or not the counts were asked for.
  EXPECT_FALSE(Line("a.cpp", 1, start + 2s));
  EXPECT_TRUE(Line("a.cpp", 1, start + 61s));
  EXPECT_THAT(written, ElementsAre(Count("a.cpp:1 - ", 2)));

  written.clear();
  lines.WriteCountsDue(start + 61s);
  EXPECT_THAT(written, UnorderedElementsAre(Count("a.cpp:2 - ", 1), Count("a.cpp:1 - ", 1)));
}

TEST_F(RepeatedLogLinesTest, PlacesBeyondTheTableShareOneCount) {
  for (unsigned line = 1; line <= RepeatedLogLines::kPlaces; ++line) ASSERT_TRUE(Line("a.cpp", line, start));
  EXPECT_TRUE(Line("a.cpp", RepeatedLogLines::kPlaces + 1, start));
  EXPECT_FALSE(Line("a.cpp", RepeatedLogLines::kPlaces + 2, start));
  EXPECT_FALSE(Line("b.cpp", 1, start));
  EXPECT_FALSE(Line("a.cpp", 1, start + 1s));
  lines.WriteCountsDue(start + 60s);
  EXPECT_THAT(written, ElementsAre(Count("a.cpp:1 - ", 1),
                                   "2 more lines from further places in the last minute, not written one by one\n"));
}

TimePoint fakeNow = TimePoint{} + 1h;
TimePoint FakeClock() { return fakeNow; }

void Bad(int number) { Log().Error("bad %d", number); }

// Only what a peer's input drives is limited, and only once the program asks; a line held and then dropped has not
// been written, so the next one is.
TEST(PeerDrivenLogLines, AreLimitedOnlyWhereAndWhenAskedFor) {
  LogCapture log;
  {
    const PeerDrivenLogLines peerDriven;
    Bad(0), Bad(1);
  }
  LimitPeerDrivenLogLines(FakeClock);
  Bad(2), Bad(3);
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 0", "Error: bad 1", "Error: bad 2", "Error: bad 3"));

  {
    const PeerDrivenLogLines peerDriven;
    Bad(4), Bad(5), Bad(6);
  }
  fakeNow += 59s;
  WriteHeldBackLogLineCounts();
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 4"));
  fakeNow += 1s;
  WriteHeldBackLogLineCounts();
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: 2 more like this in the last minute, not written one by one"));

  fakeNow += 5min;
  {
    const PeerDrivenLogLines peerDriven;
    {
      HeldLogLines firstAttempt;
      Bad(7);
      firstAttempt.Drop();
    }
    Bad(8), Bad(9);
  }
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: bad 8"));
  LimitPeerDrivenLogLines(nullptr);
}

}  // namespace
}  // namespace QVRBACnetStack
