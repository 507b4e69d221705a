#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>

#include "allocator/FailingAllocator.h"
#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

using TimePoint = std::chrono::steady_clock::time_point;

TimePoint now;
TimePoint Clock() { return now; }

void Refuse() { Log().Error("refused a peer's frame"); }

// What a peer sends three times, as the hub limits it: the first line in full, the others for the minute's count.
void RefuseThrice() {
  const QVRLog::PeerDrivenLogLines peerDriven("0A:0B:0C:0D:0E:0F");
  Refuse(), Refuse(), Refuse();
}

// All that reaches standard output while `write` runs: a count that lost its lead is no line of the stack's to a
// LogCapture.
std::string OutputOf(const std::function<void()>& write) {
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(file), STDOUT_FILENO);
  write();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string output;
  std::rewind(file);
  for (int character; (character = std::fgetc(file)) != EOF;) output += static_cast<char>(character);
  std::fclose(file);
  return output;
}

struct Written {
  size_t inFull = 0;
  size_t counted = 0;
  bool isCountLed = false;  // the count begins as the line in full did
};

Written WrittenOf(const std::string& lines) {
  static const std::regex kLine("(.*)Error: refused a peer's frame\n");
  static const std::regex kCount("(.*)([0-9]+) more like \"refused a peer's frame\"");
  Written written;
  std::string lead;
  for (auto line = std::sregex_iterator(lines.begin(), lines.end(), kLine); line != std::sregex_iterator(); ++line) {
    ++written.inFull;
    lead = (*line)[1];
  }
  std::smatch count;
  if (std::regex_search(lines, count, kCount)) {
    written.counted = std::stoul(count[2]);
    written.isCountLed = count[1] == lead + "Error: ";
  }
  return written;
}

// Under the hub's limit on the lines that peers drive, the log takes memory for a line: the first of its kind keeps
// its lead for the count, and a kind that holds lines back keeps what it counts of them. Whichever of these
// allocations fails, no line is lost: each is written in full or counted, and only the count may go without its lead.
TEST(LinesUnderTheLimit, AreWrittenOrCountedWhicheverAllocationFails) {
  size_t allocations = 0;
  for (size_t nth = 0; nth == 0 || nth <= allocations; ++nth) {
    bool hasFailed = false;
    const std::string output = OutputOf([&] {
      QVRLog::LimitPeerDrivenLogLines(Clock);
      const size_t before = FailingAllocator::GetCount();
      FailingAllocator::FailAt(nth);
      RefuseThrice();
      hasFailed = FailingAllocator::StopFailing();
      if (nth == 0) allocations = FailingAllocator::GetCount() - before;
      now += std::chrono::minutes(2);
      QVRLog::WriteHeldBackLogLineCounts();
      QVRLog::LimitPeerDrivenLogLines(nullptr);
    });
    const Written written = WrittenOf(output);
    SCOPED_TRACE("allocation " + std::to_string(nth) + (hasFailed ? " failed" : " did not fail"));
    EXPECT_EQ(written.inFull + written.counted, 3u);
    EXPECT_GE(written.inFull, 1u);
    if (nth == 0) {
      EXPECT_TRUE(written.isCountLed);
    }
  }
  // The lead kept for the count, and what the kind keeps of the lines it holds back.
  if (FailingAllocator::kIsReplaced) {
    EXPECT_EQ(allocations, 2u);
  }
}

}  // namespace
}  // namespace QVRBACnetStack
