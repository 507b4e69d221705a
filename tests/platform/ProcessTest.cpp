#include "platform/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "platform/Descriptor.h"

TEST(Process, CommandInheritsNoDescriptor) {
  const Descriptor inheritable(dup(STDOUT_FILENO));
  EXPECT_EQ(RunCommand({"test", "-e", "/dev/fd/" + std::to_string(inheritable.Get())}), std::errc::io_error);
  EXPECT_FALSE(RunCommand({"test", "/dev/fd/1", "-ef", "/dev/null"}));
}

TEST(Process, MissingProgramIsReported) {
  EXPECT_EQ(StartCommand({"no-such-program-anywhere"}), std::errc::no_such_file_or_directory);
}

// A hub started in the background or under nohup has these ignored, and keeps them so; what it starts must not.
TEST(Process, CommandStartsWithNoSignalIgnored) {
  constexpr int kIgnored[] = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGPIPE};
  constexpr char kIgnoredBits[] = "0x1207";  // bit n - 1 for signal n, in the SigIgn line of /proc/<pid>/status
  for (const int signalNumber : kIgnored) std::signal(signalNumber, SIG_IGN);
  const std::error_code result = RunCommand(
      {"sh", "-c", "ignored=$(sed -n 's/^SigIgn:\\t*//p' /proc/$$/status); exit $((0x$ignored & $0 ? 1 : 0))",
       kIgnoredBits});
  for (const int signalNumber : kIgnored) std::signal(signalNumber, SIG_DFL);
  EXPECT_FALSE(result);
}
