#include "common/Log.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <thread>

#include "hub/support/TemporaryFolder.h"
#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"
#include "platform/FileReading.h"

namespace {

constexpr int kThreads = 4;
constexpr int kLinesEach = 2000;

// Both streams share one file, as they share the log pipe or the journal. Lines of several threads and of both
// streams, long enough to fill any buffer many times over, must each arrive in one piece.
TEST(Log, LinesOfEveryThreadAndBothStreamsArriveWhole) {
  TemporaryFolder folder;
  const std::string path = folder.Path("both.log");
  const auto logFromThreads = [&path] {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0 || dup2(file, STDOUT_FILENO) < 0 || dup2(file, STDERR_FILENO) < 0) std::abort();
    BufferStandardOutputByLine();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([thread] {
        const std::string filler(300 + 97 * thread, 'x');
        for (int line = 0; line < kLinesEach; ++line) {
          Log(line % 3 == 0 ? LogLevel::warning : LogLevel::info, "thread %d line %d %s.", thread, line,
              filler.c_str());
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    std::fflush(stdout);
    std::exit(0);
  };
  ASSERT_EXIT(logFromThreads(), testing::ExitedWithCode(0), "");

  const std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[(INFO|WARNING)\] thread (\d) line \d+ x+\.)");
  std::istringstream lines(ReadWholeFile(path));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, whole)) << line.substr(0, 120);
    EXPECT_EQ(line.size() - line.find(" x") - 2, 300U + 97 * std::stoul(parts[2])) << line.substr(0, 120);
  }
  EXPECT_EQ(count, kThreads * kLinesEach);
}

using TimePoint = std::chrono::steady_clock::time_point;
TimePoint fakeNow = TimePoint{} + std::chrono::hours(1);
TimePoint FakeClock() { return fakeNow; }

// Without the time and level: "[WARNING] text".
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line.substr(line.find('[')));
  return lines;
}

// A line that a peer drives, whether written for its sender or while the stack handles its frame, is limited by its
// format; its count keeps its level and names the senders. Other lines are all written.
TEST(Log, LinesThatPeersDriveAreLimitedByTheirFormat) {
  using QVRLog::LogSender;
  QVRLog::LimitPeerDrivenLogLines(FakeClock);
  testing::internal::CaptureStderr();
  for (const char* client : {"10.0.0.1", "10.0.0.1", "10.0.0.2", "10.0.0.1"}) {
    LogFromPeer(LogSender(client), LogLevel::warning, "upload REFUSED for %s", client);
    LogFromPeer(LogSender(client), LogLevel::error, "upload FAILED for %s", client);
    Log(LogLevel::warning, "not driven by %s", "a peer");
  }
  {
    const QVRLog::PeerDrivenLogLines frame("0A:0B:0C:0D:0E:0F");
    for (int time = 0; time < 3; ++time) Log(LogLevel::warning, "password failure %d", 7);
  }
  fakeNow += std::chrono::minutes(1);
  QVRLog::WriteHeldBackLogLineCounts();
  QVRLog::LimitPeerDrivenLogLines(nullptr);
  const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
  EXPECT_THAT(lines,
              testing::UnorderedElementsAre(
                  "[WARNING] upload REFUSED for 10.0.0.1", "[ERROR] upload FAILED for 10.0.0.1",
                  "[WARNING] upload REFUSED for 10.0.0.2", "[ERROR] upload FAILED for 10.0.0.2",
                  "[WARNING] not driven by a peer", "[WARNING] not driven by a peer", "[WARNING] not driven by a peer",
                  "[WARNING] not driven by a peer", "[WARNING] password failure 7",
                  "[WARNING] 2 more like \"upload REFUSED for 10.0.0.1\" in the last minute, not written one by "
                  "one, from 10.0.0.1",
                  "[ERROR] 2 more like \"upload FAILED for 10.0.0.1\" in the last minute, not written one by "
                  "one, from 10.0.0.1",
                  "[WARNING] 2 more like \"password failure 7\" in the last minute, not written one by one, from "
                  "0A:0B:0C:0D:0E:0F"));
}

}  // namespace
