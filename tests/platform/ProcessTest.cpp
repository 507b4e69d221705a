#include "platform/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Descriptor.h"

TEST(Process, CommandInheritsNoDescriptor) {
  const Descriptor inheritable(dup(STDOUT_FILENO));
  EXPECT_EQ(RunCommand({"test", "-e", "/dev/fd/" + std::to_string(inheritable.Get())}), std::errc::io_error);
  EXPECT_FALSE(RunCommand({"test", "/dev/fd/1", "-ef", "/dev/null"}));
}

TEST(Process, MissingProgramIsReported) {
  EXPECT_EQ(StartCommand({"no-such-program-anywhere"}), std::errc::no_such_file_or_directory);
}
