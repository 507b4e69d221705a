#include "platform/net/HeadEnd.h"

#include <gmock/gmock.h>

#include <string>

namespace {

constexpr size_t kNone = std::string_view::npos;

// Where the head ends when it comes in reads of `size` octets, counted from its first octet.
size_t EndInReadsOf(std::string_view octets, size_t size) {
  HeadEnd end;
  size_t length = 0;
  for (size_t at = 0; at < octets.size() && !end.HasEnded(); at += size) length += end.Take(octets.substr(at, size));
  return end.HasEnded() ? length : kNone;
}

TEST(HeadEnd, EndsAtTheFirstEmptyLineWhateverItsLineEndsAndHoweverItComes) {
  struct Case {
    std::string_view octets;
    size_t end;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\nbody", 27},
      {"GET / HTTP/1.1\nHost: a\n\nbody", 24},
      {"GET / HTTP/1.1\r\nHost: a\n\r\nbody", 26},
      {"GET / HTTP/1.1\nHost: a\r\n\nbody", 25},
      // A CR that is not right before the line feed makes the line not empty.
      {"GET / HTTP/1.1\r\n\r\r\nX: a\r\n\r\n", 27},
      {"GET / HTTP/1.1\r\n \r\n\r\n", 21},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r", kNone},
      {"GET / HTTP/1.1\r\nHost: a\r\n", kNone},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(HeadEnd::Find(test.octets), test.end) << testing::PrintToString(test.octets);
    for (const size_t size : {1, 2, 3, 100}) EXPECT_EQ(EndInReadsOf(test.octets, size), test.end) << size;
  }
}

TEST(HeadEnd, EmptyLinesBeforeTheRequestLineAreSkippedOnlyWhenAskedFor) {
  EXPECT_EQ(HeadEnd::EmptyLinesBefore("\r\n\n\r\nGET"), 5u);
  EXPECT_EQ(HeadEnd::EmptyLinesBefore("\rGET"), 0u);
  EXPECT_EQ(HeadEnd::Find("\r\n\n\r\nGET / HTTP/1.1\n\n"), 21u);
  EXPECT_EQ(HeadEnd::Find("\r\n\r\n"), kNone);
  // A stream is read from its first octet: a line feed there ends no line, a second empty line ends the head.
  EXPECT_EQ(EndInReadsOf("\r\nGET / HTTP/1.1\r\n\r\n", 1), 20u);
  EXPECT_EQ(EndInReadsOf("\n\nGET / HTTP/1.1\r\n\r\n", 1), 2u);
}

TEST(HeadEnd, SplitsLinesAtEachLineFeedWithoutTheCrBeforeIt) {
  const std::string_view head = "A\r\nB\r\r\n\nC";
  size_t position = 0;
  std::vector<std::string_view> lines;
  for (std::optional<HeadEnd::Line> line; (line = HeadEnd::NextLine(head, position));) lines.push_back(line->text);
  EXPECT_THAT(lines, testing::ElementsAre("A", "B\r", ""));
  EXPECT_EQ(position, kNone);
}

}  // namespace
