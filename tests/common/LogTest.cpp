#include "common/Log.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <thread>

#include "hub/support/TemporaryFolder.h"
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

}  // namespace
