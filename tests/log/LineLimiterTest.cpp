#include "log/LineLimiter.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

namespace QVRLog {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::UnorderedElementsAre;
using TimePoint = LineLimiter::TimePoint;

constexpr int kWarning = 3;
std::vector<std::pair<int, std::string>> written;
void Collect(int level, const char* text) { written.emplace_back(level, text); }

const char kFile[] = "a.cpp";
const char kOtherFile[] = "a.cpp";  // the same name, but another file's literal
const char kDecode[] = "Failed to decode %s";
const char kRange[] = "Out of range: %u";

struct LineLimiterTest : testing::Test {
  LineLimiterTest() { written.clear(); }

  // Admits a line as a log does, and keeps "<lead> - " and `text` for its count.
  bool Line(const LineKey& key, TimePoint at, std::string_view sender = {}, const char* text = "bad") {
    LineLimiter::Kind* kind = lines.Admit(key, kWarning, Collect, sender, at);
    if (kind) LineLimiter::Keep(*kind, "lead - ", text);
    return kind != nullptr;
  }

  static std::string Count(int count, const char* text = "bad", const std::string& senders = "") {
    return "lead - " + std::to_string(count) + " more like \"" + text +
           "\" in the last minute, not written one by one" + senders;
  }

  LineLimiter lines;
  TimePoint start = TimePoint{} + 1h;
};

TEST_F(LineLimiterTest, TheFirstIsWrittenThenACountOnceAMinuteWhileTheyGoOn) {
  const LineKey key{kFile, 1, kDecode};
  EXPECT_TRUE(Line(key, start));
  for (int second = 0; second < 1000; ++second) EXPECT_FALSE(Line(key, start + second * 59ms));
  lines.WriteCountsDue(start + 59s);
  EXPECT_THAT(written, IsEmpty());
  lines.WriteCountsDue(start + 60s);
  lines.WriteCountsDue(start + 61s);
  // At the level of the lines that it counts.
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(1000))));

  // The count began a new minute: a steady stream gives one line a minute, and after a quiet minute the next is whole.
  written.clear();
  EXPECT_FALSE(Line(key, start + 100s));
  EXPECT_FALSE(Line(key, start + 119s));
  lines.WriteCountsDue(start + 120s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(2))));
  EXPECT_FALSE(lines.IsHoldingBack());
  EXPECT_TRUE(Line(key, start + 180s));
}

// A kind is its place and its format: one place writes many texts, and one text is written at many places.
TEST_F(LineLimiterTest, EachKindIsWrittenInFullTheFirstTimeInAMinute) {
  static const char kObject[] = "objectIdentifier";
  static const char kProperty[] = "propertyIdentifier";
  const struct {
    LineKey key;
    const char* text;
  } kinds[] = {
      {{kFile, 1, kDecode}, "one"},
      {{kFile, 1, kRange}, "another format at the same place"},
      {{kFile, 1, kDecode, kObject}, "a helper's text at that place"},
      {{kFile, 1, kDecode, kProperty}, "another text of the helper"},
      {{kFile, 2, kDecode}, "another line"},
      {{kOtherFile, 1, kDecode}, "another file"},
      {{&lines, 7, nullptr}, "a kind that only its place and number tell"},
  };
  for (const auto& kind : kinds) {
    EXPECT_TRUE(Line(kind.key, start, "", kind.text)) << kind.text;
    EXPECT_FALSE(Line(kind.key, start + 1s)) << kind.text;
  }
  // A line due in full first writes what its kind still owes, whether or not the counts were asked for.
  EXPECT_TRUE(Line(kinds[0].key, start + 61s));
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(1, "one"))));

  written.clear();
  lines.WriteCountsDue(start + 61s);
  EXPECT_EQ(written.size(), std::size(kinds) - 1);
  EXPECT_THAT(written, testing::Contains(Pair(kWarning, Count(1, "another text of the helper"))));
}

TEST_F(LineLimiterTest, ACountNamesTheFirstSendersAndHowManyMore) {
  const LineKey key{kFile, 1, kDecode};
  EXPECT_TRUE(Line(key, start, "first"));
  for (const char* sender : {"A", "A", "B", "", "C", "D", "A", "E", "E"}) EXPECT_FALSE(Line(key, start + 1s, sender));
  lines.WriteCountsDue(start + 60s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(9, "bad", ", from A, B, C and 2 more"))));

  // Each count names the senders of its own minute; past what it keeps apart, it says so.
  written.clear();
  for (const char* sender : {"B", "C"}) EXPECT_FALSE(Line(key, start + 61s, sender));
  lines.WriteCountsDue(start + 120s);
  for (int sender = 0; sender < 80; ++sender) EXPECT_FALSE(Line(key, start + 121s, std::to_string(sender)));
  lines.WriteCountsDue(start + 180s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(2, "bad", ", from B and C")),
                                   Pair(kWarning, Count(80, "bad", ", from 0, 1, 2 and more than 64 more"))));
}

TEST_F(LineLimiterTest, KindsBeyondTheTableShareOneCount) {
  for (unsigned line = 1; line <= LineLimiter::kKinds; ++line) ASSERT_TRUE(Line({kFile, line, kDecode}, start));
  EXPECT_TRUE(Line({kFile, LineLimiter::kKinds + 1, kDecode}, start));
  EXPECT_FALSE(Line({kFile, LineLimiter::kKinds + 2, kDecode}, start));
  EXPECT_FALSE(Line({kOtherFile, 1, kDecode}, start));
  EXPECT_FALSE(Line({kFile, 1, kDecode}, start + 1s));
  lines.WriteCountsDue(start + 60s);
  EXPECT_THAT(written, UnorderedElementsAre(
                           Pair(kWarning, Count(1)),
                           Pair(kWarning, "2 more lines of further kinds in the last minute, not written one by one")));
}

TEST_F(LineLimiterTest, ACountQuotesTheStartOfALongText) {
  const std::string text(LineLimiter::kQuotedText + 40, 'x');
  EXPECT_TRUE(Line({kFile, 1, kDecode}, start, "", text.c_str()));
  EXPECT_FALSE(Line({kFile, 1, kDecode}, start));
  lines.WriteCountsDue(start + 60s);
  std::string quoted(LineLimiter::kQuotedText, 'x');
  quoted += "...";
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(1, quoted.c_str()))));
}

}  // namespace
}  // namespace QVRLog
