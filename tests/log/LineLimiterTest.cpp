#include "log/LineLimiter.h"

#include <gmock/gmock.h>

#include "allocator/FailingAllocator.h"

#include <cstdarg>

#include <new>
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
void CollectElsewhere(int level, const char* text) { written.emplace_back(level, std::string("elsewhere: ") + text); }

const char kFile[] = "a.cpp";
const char kOtherFile[] = "a.cpp";  // the same name, but another file's literal
const char kDecode[] = "Failed to decode %s";
const char kRange[] = "Out of range: %u";

struct LineLimiterTest : testing::Test {
  LineLimiterTest() { written.clear(); }

  // Admits a line of `text` as a log does, and keeps its lead for its count.
  bool Line(const LineKey& key, TimePoint at, std::string_view sender = {}, std::string_view text = "bad",
            std::string_view lead = "lead - ") {
    LineText made(text);
    LineLimiter::Kind* kind = lines.Admit(key, kWarning, Collect, sender, made, at);
    if (kind) LineLimiter::Keep(*kind, lead);
    return kind != nullptr;
  }

  static std::string Count(int count, std::string_view text = "bad", const std::string& senders = "",
                           const std::string& texts = "") {
    return "lead - " + std::to_string(count) + " more like \"" + std::string(text) + "\"" + texts +
           " in the last minute, not written one by one" + senders;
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
  EXPECT_FALSE(lines.IsHoldingBack());
}

// Each minute of a flood writes its first lines in full, also once the minute before wrote all the texts it may: the
// count ends the minute rather than beginning the next, and quotes and names that minute's own texts and senders. Here
// each line has a text of its own, as a client's refusals with a new Host each time.
TEST_F(LineLimiterTest, EachMinuteOfAFloodBeginsWithALineInFull) {
  const LineKey key{kFile, 1, kDecode};
  for (int second = 0; second < 180; ++second) {
    lines.WriteCountsDue(start + second * 1s);  // as each tick does
    const std::string minute = std::to_string(second / 60);
    if (Line(key, start + second * 1s, "client " + minute, "bad " + std::to_string(second))) {
      written.emplace_back(0, "line at " + std::to_string(second));
    }
  }
  // Four texts in full each minute, then the count of the rest of that minute.
  const auto count = [](int minute) {
    return std::pair(kWarning, Count(56, "bad " + std::to_string(minute * 60 + 4),
                                     ", from client " + std::to_string(minute), " (56 different texts)"));
  };
  std::vector<std::pair<int, std::string>> expected;
  for (int minute = 0; minute < 3; ++minute) {
    for (int second = minute * 60; second < minute * 60 + 4; ++second) {
      expected.emplace_back(0, "line at " + std::to_string(second));
    }
    if (minute < 2) expected.push_back(count(minute));
  }
  EXPECT_EQ(written, expected);
  // A line that comes after a quiet spell, before the counts were asked for, first writes what its kind owes.
  written.clear();
  EXPECT_TRUE(Line(key, start + 500s));
  EXPECT_THAT(written, ElementsAre(count(2)));
}

// Within a minute, a few texts of one kind are written in full, each the first time; the count says how many texts
// it covers, and quotes the first that it counts.
TEST_F(LineLimiterTest, ANewTextOfAKindIsWrittenInFullUpToAFewAMinute) {
  const LineKey key{kFile, 1, kDecode};
  const struct {
    const char* text;
    bool inFull;
  } rows[] = {
      {"function=[13]", true},  {"function=[13]", false}, {"function=[14]", true},
      {"function=[13]", false}, {"function=[15]", true},  {"function=[16]", true},
      {"function=[17]", false}, {"function=[18]", false}, {"function=[14]", false},
  };
  static_assert(LineLimiter::kTextsInFull == 4);
  for (const auto& row : rows) EXPECT_EQ(Line(key, start + 1s, "", row.text), row.inFull) << row.text;
  lines.WriteCountsDue(start + 61s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(5, "function=[13]", "", " (4 different texts)"))));

  // The next minute counts its own texts, past what it keeps apart too.
  written.clear();
  EXPECT_TRUE(Line(key, start + 62s, "", "function=[13]"));
  for (int text = 0; text < 100; ++text) Line(key, start + 63s, "", "function=" + std::to_string(text));
  lines.WriteCountsDue(start + 122s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(97, "function=3", "", " (more than 64 different texts)"))));
}

// Admits a line of `format` made into a buffer of its own, at the place of kDecode's lines: whether it is to be
// written in full, and whether the limiter made its text.
[[gnu::format(printf, 3, 4)]] std::pair<bool, bool> FormattedLine(LineLimiter& lines, TimePoint at, const char* format,
                                                                  ...) {
  va_list arguments;
  va_start(arguments, format);
  char buffer[100] = "unmade";
  LineText text(buffer, format, arguments);
  LineLimiter::Kind* kind = lines.Admit({kFile, 1, kDecode}, kWarning, Collect, "", text, at);
  if (kind) LineLimiter::Keep(*kind, "lead - ");
  va_end(arguments);
  return {kind != nullptr, std::string_view(buffer) != "unmade"};
}

// A flood costs the relay no formatting for each frame: a text is told from those already written in full by its
// values, and only the first line counted in a minute is made, for its count to quote. Values that cannot all be read
// are told by the text they make, so that none hides another.
TEST_F(LineLimiterTest, ALineOnlyCountedIsNotFormatted) {
  const struct {
    unsigned value;
    bool inFull, made;
  } rows[] = {
      {1, true, false}, {1, false, true},  {2, true, false},  {3, true, false},
      {4, true, false}, {5, false, false}, {1, false, false}, {6, false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FormattedLine(lines, start, kRange, row.value), std::pair(row.inFull, row.made)) << row.value;
  }
  lines.WriteCountsDue(start + 60s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(4, "Out of range: 1", "", " (3 different texts)"))));

  static const char kPositional[] = "%1$u of %2$u";
  EXPECT_TRUE(FormattedLine(lines, start + 61s, kPositional, 1u, 2u).first);
  EXPECT_TRUE(FormattedLine(lines, start + 61s, kPositional, 2u, 2u).first);
  EXPECT_FALSE(FormattedLine(lines, start + 61s, kPositional, 1u, 2u).first);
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
    EXPECT_FALSE(Line(kind.key, start + 1s, "", kind.text)) << kind.text;
  }
  // A line due in full first writes what its kind still owes, whether or not the counts were asked for.
  EXPECT_TRUE(Line(kinds[0].key, start + 61s, "", "one"));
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
  for (const char* sender : {"B", "C", "D"}) Line(key, start + 61s, sender);
  lines.WriteCountsDue(start + 121s);
  for (int sender = 0; sender < 80; ++sender) Line(key, start + 122s, std::to_string(sender));
  lines.WriteCountsDue(start + 182s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(2, "bad", ", from C and D")),
                                   Pair(kWarning, Count(79, "bad", ", from 1, 2, 3 and more than 64 more"))));
}

// What a kind keeps of its lines held back is made once, by the first of them: no other line makes anything, whether
// written in full or held back in a later minute. Out of memory, nothing is thrown or lost: a line that cannot be kept
// for a count is written in full, and a lead that cannot be kept leaves the count without it.
TEST_F(LineLimiterTest, OnlyAKindsFirstLineHeldBackAllocates) {
  if (!QVRBACnetStack::FailingAllocator::kIsReplaced) GTEST_SKIP() << "the sanitizers' allocator counts nothing";
  namespace Allocator = QVRBACnetStack::FailingAllocator;
  const LineKey key{kFile, 1, kDecode};
  const std::string text(LineLimiter::kQuotedText + 40, 'x');  // too long to be held in place
  const std::string longLead(40, 'l');                         // too, as the first lead of a place
  written.reserve(4);
  // Whether the line is written in full, and how many allocations it asked for; the nth of them fails.
  const auto line = [&](const LineKey& of, TimePoint at, std::string_view sender, size_t failing = 0) {
    const size_t before = Allocator::GetCount();
    Allocator::FailAt(failing);
    bool inFull = false;
    try {
      inFull = Line(of, at, sender, text, of == key ? std::string_view("lead - ") : longLead);
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "thrown by the line from " << sender;
    }
    Allocator::StopFailing();
    return std::pair(inFull, Allocator::GetCount() - before);
  };
  const auto inFull = [](size_t allocations) { return std::pair(true, allocations); };
  const auto held = [](size_t allocations) { return std::pair(false, allocations); };

  EXPECT_EQ(line(key, start, "A"), inFull(0));
  EXPECT_EQ(line(key, start, "A", 1), inFull(1));
  EXPECT_EQ(line(key, start, "A"), held(1));
  for (const char* sender : {"B", "C", "D", "E"}) EXPECT_EQ(line(key, start + 1s, sender, 1), held(0)) << sender;
  const std::string quoted = std::string(LineLimiter::kQuotedText, 'x') + "...";
  lines.WriteCountsDue(start + 60s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(5, quoted, ", from A, B, C and 2 more"))));

  written.clear();
  EXPECT_EQ(line(key, start + 61s, "A", 1), inFull(0));
  EXPECT_EQ(line(key, start + 61s, "B", 1), held(0));
  lines.WriteCountsDue(start + 121s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(1, quoted, ", from B"))));

  written.clear();
  const LineKey other{kFile, 2, kDecode};
  EXPECT_EQ(line(other, start + 200s, "A", 1), inFull(1));
  EXPECT_EQ(line(other, start + 200s, "A"), held(1));
  lines.WriteCountsDue(start + 260s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, "1 more like \"" + quoted +
                                                      "\" in the last minute, not written one by one, from A")));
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

// Each minute's count of the further kinds goes to the writer, and at the level, of that minute's first line.
TEST_F(LineLimiterTest, TheFurtherKindsCountGoesWhereItsMinutesFirstLineWent) {
  for (unsigned line = 1; line <= LineLimiter::kKinds; ++line) ASSERT_TRUE(Line({kFile, line, kDecode}, start));
  const auto further = [this](unsigned line, LineLimiter::Writer write, int level, TimePoint at) {
    LineText made("bad");
    return lines.Admit({kFile, LineLimiter::kKinds + line, kDecode}, level, write, {}, made, at) != nullptr;
  };
  EXPECT_TRUE(further(1, Collect, kWarning, start));
  EXPECT_FALSE(further(2, CollectElsewhere, kWarning + 1, start));
  const TimePoint later = start + 2min;
  for (unsigned line = 1; line <= LineLimiter::kKinds; ++line) ASSERT_TRUE(Line({kFile, line, kDecode}, later));
  EXPECT_TRUE(further(3, CollectElsewhere, kWarning + 1, later));
  EXPECT_FALSE(further(4, Collect, kWarning, later));
  EXPECT_FALSE(further(5, Collect, kWarning, later));
  lines.WriteCountsDue(later + 60s);
  EXPECT_THAT(written,
              ElementsAre(Pair(kWarning, "1 more lines of further kinds in the last minute, not written one by one"),
                          Pair(kWarning + 1,
                               "elsewhere: 2 more lines of further kinds in the last minute, not written one by one")));
}

// A kind whose minute is over, and counted, gives up its place: however many kinds the program has written, a new one
// is written in full the first time and counted by its own text.
TEST_F(LineLimiterTest, AKindWhoseMinuteIsOverGivesUpItsPlace) {
  for (unsigned line = 1; line <= LineLimiter::kKinds; ++line) ASSERT_TRUE(Line({kFile, line, kDecode}, start));
  // Each place holds a line back, from a sender, and is counted: what it kept of them is not the next kind's.
  for (unsigned line = 1; line <= LineLimiter::kKinds; ++line) ASSERT_FALSE(Line({kFile, line, kDecode}, start, "old"));

  const TimePoint later = start + 1h;
  lines.WriteCountsDue(later);
  for (unsigned line = 1; line <= 3; ++line) {
    EXPECT_TRUE(Line({kOtherFile, line, kDecode}, later, "", "new"));
    EXPECT_FALSE(Line({kOtherFile, line, kDecode}, later, "", "new"));
  }
  // A kind that lost its place is a new one when it comes back.
  EXPECT_TRUE(Line({kFile, 1, kDecode}, later));
  EXPECT_TRUE(Line({kFile, 2, kDecode}, later));
  written.clear();
  lines.WriteCountsDue(later + 60s);
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(1, "new")), Pair(kWarning, Count(1, "new")),
                                   Pair(kWarning, Count(1, "new"))));
}

// A new kind takes the place of the kind whose minute ended first, never that of a kind still in its minute, however
// the kinds' minutes interleave. A kind that owes a count writes it as it gives up its place.
TEST_F(LineLimiterTest, ANewKindTakesAPlaceWhoseMinuteIsOver) {
  constexpr unsigned kHalf = LineLimiter::kKinds / 2;
  for (unsigned line = 1; line <= LineLimiter::kKinds; ++line) ASSERT_TRUE(Line({kFile, line, kDecode}, start));
  ASSERT_FALSE(Line({kFile, LineLimiter::kKinds, kDecode}, start, "old"));
  const TimePoint later = start + 61s;
  for (unsigned line = 1; line <= kHalf; ++line) ASSERT_TRUE(Line({kFile, line, kDecode}, later));
  for (unsigned line = 1; line <= kHalf; ++line) EXPECT_TRUE(Line({kOtherFile, line, kDecode}, later + 1s));
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(1, "bad", ", from old"))));
  // Every place is in its minute now: the kinds keep holding their lines back, and the next new kind shares a count.
  for (unsigned line = 1; line <= kHalf; ++line) {
    EXPECT_FALSE(Line({kFile, line, kDecode}, later + 2s));
    EXPECT_FALSE(Line({kOtherFile, line, kDecode}, later + 2s));
  }
  EXPECT_TRUE(Line({kOtherFile, kHalf + 1, kDecode}, later + 2s));
  EXPECT_FALSE(Line({kOtherFile, kHalf + 2, kDecode}, later + 2s));
}

TEST_F(LineLimiterTest, ACountQuotesTheStartOfALongText) {
  const std::string text(LineLimiter::kQuotedText + 40, 'x');
  EXPECT_TRUE(Line({kFile, 1, kDecode}, start, "", text));
  EXPECT_FALSE(Line({kFile, 1, kDecode}, start, "", text));
  lines.WriteCountsDue(start + 60s);
  std::string quoted(LineLimiter::kQuotedText, 'x');
  quoted += "...";
  EXPECT_THAT(written, ElementsAre(Pair(kWarning, Count(1, quoted))));
}

[[gnu::format(printf, 1, 2)]] LineKey KeyOfLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char buffer[100];
  LineText text(buffer, format, arguments);
  const LineKey key = QVRLog::KeyOf(kFile, 1, text);
  va_end(arguments);
  return key;
}

// One call writes the texts of its callers: each literal it passes on tells a kind, wherever the format puts it; a
// text made at run time does not, nor does any other value.
TEST_F(LineLimiterTest, EachLiteralTextThatAFormatPassesOnTellsAKind) {
  static const char kTimeChange[] = "failed to log the time change in %s %u";
  const std::string made = "made";
  const std::string madeToo = "made too";
  const struct {
    LineKey one, other;
    bool same;
  } rows[] = {
      {KeyOfLine(kTimeChange, "trendLog", 1u), KeyOfLine(kTimeChange, "eventLog", 1u), false},
      {KeyOfLine(kTimeChange, "trendLog", 1u), KeyOfLine(kTimeChange, "trendLog", 2u), true},
      {KeyOfLine(kTimeChange, made.c_str(), 1u), KeyOfLine(kTimeChange, madeToo.c_str(), 1u), true},
      {KeyOfLine("%d%%s %s and %s", 1, "a", "b"), KeyOfLine("%d%%s %s and %s", 1, "b", "a"), false},
      {KeyOfLine("%d%%s %s and %s", 1, "a", "b"), KeyOfLine("%d%%s %s and %s", 2, "a", made.c_str()), false},
      {KeyOfLine("%-5.*s|%lld|%5.2f|%Lf|%c|%zu|%s", 2, made.c_str(), 1LL, 1.0, 1.0L, 'x', size_t{1}, "a"),
       KeyOfLine("%-5.*s|%lld|%5.2f|%Lf|%c|%zu|%s", 3, made.c_str(), 2LL, 2.0, 2.0L, 'y', size_t{2}, "b"), false},
      {KeyOfLine("%s at the start", "a"), KeyOfLine("%s at the start", "b"), false},
  };
  for (const auto& row : rows) EXPECT_EQ(row.one == row.other, row.same) << row.one.format;

  // So each of them is written in full.
  EXPECT_TRUE(Line(rows[0].one, start, "", "failed to log the time change in trendLog 1"));
  EXPECT_TRUE(Line(rows[0].other, start + 1s, "", "failed to log the time change in eventLog 1"));
}

}  // namespace
}  // namespace QVRLog
