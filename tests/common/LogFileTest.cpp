#include "common/LogFile.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>

#include "common/RotatingFile.h"
#include "common/Text.h"
#include "hub/support/TemporaryFolder.h"
#include "platform/FileReading.h"
#include "platform/Process.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;

struct LogFileTest : testing::Test {
  /// A file that holds two lines of four octets.
  RotatingFile Open(unsigned maxFiles) {
    RotatingFile file(path, 8, maxFiles, [this](const std::string& message) { notices.push_back(message); });
    EXPECT_TRUE(file.OpenLogFile());
    return file;
  }

  std::string Content(const std::string& suffix = "") const { return ReadWholeFile(path + suffix); }

  TemporaryFolder folder;
  std::string path = folder.Write("logs/hub.log", "");
  RotatingFile::TimePoint start;
  std::vector<std::string> notices;
};

TEST_F(LogFileTest, RotatesAtALineEndIntoTheFirstGapThenDropsTheOldest) {
  folder.Write("logs/hub.log", "aaa\n");
  folder.Write("logs/hub.log.1", "newer");
  folder.Write("logs/hub.log.3", "older");
  RotatingFile file = Open(3);

  file.WriteLogFile("bbb\nccc\n", start);
  EXPECT_THAT((std::array{Content(), Content(".1"), Content(".2"), Content(".3")}),
              ElementsAre("ccc\n", "aaa\nbbb\n", "newer", "older"));

  file.WriteLogFile("dddd\n", start);
  EXPECT_THAT((std::array{Content(), Content(".1"), Content(".2"), Content(".3"), Content(".4")}),
              ElementsAre("dddd\n", "ccc\n", "aaa\nbbb\n", "newer", ""));
}

TEST_F(LogFileTest, OverlongLineStaysWholeAndNoOldFileNeedBeKept) {
  RotatingFile file = Open(0);
  file.WriteLogFile("far too long a line\n", start);
  EXPECT_EQ(Content(), "far too long a line\n");

  file.WriteLogFile("next\n", start);
  EXPECT_EQ(Content() + Content(".1") + Content(".rotating"), "next\n");
}

TEST_F(LogFileTest, BlockedRotationLosesNothingAndIsRetried) {
  folder.Write("logs/hub.log.1", "old\n");
  folder.Write("logs/hub.log.2/obstacle", "");
  RotatingFile file = Open(2);

  file.WriteLogFile("aaa\nbbb\nccc\n", start);
  file.WriteLogFile("ddd\neee\n", start + 29s);
  file.WriteLogFile("fff\n", start + 30s);
  EXPECT_THAT(notices, ElementsAre(HasSubstr("could not delete the oldest"), HasSubstr("the rotated text is kept"),
                                   HasSubstr("could not delete the oldest"), HasSubstr(".rotating\" is kept")));

  std::filesystem::remove_all(path + ".2");
  file.WriteLogFile("ggg\n", start + 60s);
  EXPECT_THAT((std::array{Content(), Content(".1"), Content(".2")}),
              ElementsAre("ggg\n", "ccc\nddd\neee\nfff\n", "aaa\nbbb\n"));
}

TEST_F(LogFileTest, ResumesWhenItsFolderComesBackAndSaysWhatIsMissing) {
  RotatingFile file = Open(1);
  std::filesystem::remove_all(folder.Path("logs"));
  file.WriteLogFile("aaa\nbbb\nccc\n", start);

  std::filesystem::create_directory(folder.Path("logs"));
  file.WriteLogFile("ddd\n", start + 29s);
  file.WriteLogFile("eee\n", start + 30s);
  EXPECT_THAT(Content(), MatchesRegex(".* \\[WARNING\\] log file: 4 line\\(s\\) are missing here; they could not be "
                                      "written \\(the file could not be opened\\)\neee\n"));
  EXPECT_THAT(notices, ElementsAre(HasSubstr("could not reopen"), HasSubstr(" again"),
                                   HasSubstr("again; 4 line(s) could not be written to it")));
}

// As logrotate leaves it, or an operator who frees a full disk: a removed file would keep its space while the hub
// writes into it, and what it writes would reach nobody.
TEST_F(LogFileTest, APathThatNamesAnotherFileOrNoneIsOpenedAnew) {
  const auto remove = [&] { std::filesystem::remove(path); };
  const auto rename = [&] { std::filesystem::rename(path, path + ".old"); };
  const auto replace = [&] { rename(), folder.Write("logs/hub.log", "ot\n"); };
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string text;
    std::chrono::milliseconds after;
    std::string expected;
  } cases[] = {
      {"removed", remove, "bbb\n", 1s, "bbb\n"},
      {"renamed", rename, "bbb\n", 1s, "bbb\n"},
      {"replaced", replace, "bbb\n", 1s, "ot\nbbb\n"},
      // Within the second, but rotation would otherwise move another file or fail.
      {"renamed, then a rotation", rename, "bbbbbbb\n", 0s, "bbbbbbb\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    folder.Write("logs/hub.log", "");
    notices.clear();
    RotatingFile file = Open(1);
    file.WriteLogFile("aaa\n", start);
    test.change();
    file.WriteLogFile(test.text, start + test.after);
    EXPECT_EQ(Content(), test.expected);
    EXPECT_THAT(notices, ElementsAre(HasSubstr("\" was removed or renamed; writing to it anew")));
    std::filesystem::remove(path + ".old");
  }
}

// Its folder closed to the hub's user, the file cannot be looked at any more, but it can still be written.
TEST_F(LogFileTest, AFileThatCanNoLongerBeLookedAtIsKept) {
  constexpr uid_t kNobody = 65534;
  const auto writeBehindAClosedFolder = [&] {
    RotatingFile file = Open(1);
    file.WriteLogFile("aaa\n", start);
    if (chmod(folder.Path("logs").c_str(), 0) != 0 || (geteuid() == 0 && setuid(kNobody) != 0)) std::abort();
    file.WriteLogFile("bbb\n", start + 1s);
    std::exit(notices.empty() ? 0 : 1);
  };
  EXPECT_EXIT(writeBehindAClosedFolder(), testing::ExitedWithCode(0), "");
  chmod(folder.Path("logs").c_str(), 0755);
  EXPECT_EQ(Content(), "aaa\nbbb\n");
}

// A path that cannot be looked at for another reason than having gone still leaves a file that works.
TEST_F(LogFileTest, AFileBehindALoopOfLinksIsKept) {
  RotatingFile file = Open(1);
  file.WriteLogFile("aaa\n", start);
  std::filesystem::rename(folder.Path("logs"), folder.Path("moved"));
  std::filesystem::create_directory_symlink("logs", folder.Path("logs"));
  file.WriteLogFile("bbb\n", start + 1s);
  EXPECT_THAT(notices, IsEmpty());
  EXPECT_EQ(ReadWholeFile(folder.Path("moved/hub.log")), "aaa\nbbb\n");
}

// As logrotate's copytruncate leaves it: the same file, empty again, which must not be rotated for what it held.
TEST_F(LogFileTest, AFileCutShortUnderItIsMeasuredAnew) {
  RotatingFile file = Open(1);
  file.WriteLogFile("aaa\n", start);
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  file.WriteLogFile("bbb\n", start + 1s);
  file.WriteLogFile("ccc\n", start + 1s);
  EXPECT_EQ(Content(), "bbb\nccc\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".1"));
  EXPECT_THAT(notices, IsEmpty());
}

// A file size limit stands in for a full disk: both let a write through in part and then refuse the rest.
TEST_F(LogFileTest, LinesThatCouldNotBeWrittenAreCountedWhereWritingResumes) {
  const auto writeAgainstALimit = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    std::string notes;
    RotatingFile file(path, 1 << 20, 1, [&](const std::string& message) { notes += message + "\n"; });
    file.OpenLogFile();
    file.WriteLogFile("aaa\n", start);
    rlimit full = limit;
    full.rlim_cur = 6;
    setrlimit(RLIMIT_FSIZE, &full);
    file.WriteLogFile("bbb\nccc\n", start);  // "bb" still fits
    file.WriteLogFile("ddd\nee", start);
    setrlimit(RLIMIT_FSIZE, &limit);
    file.WriteLogFile("e\nfff\n", start);
    std::exit(folder.Write("notices", notes).empty());
  };
  ASSERT_EXIT(writeAgainstALimit(), testing::ExitedWithCode(0), "");

  EXPECT_THAT(Content(),
              MatchesRegex("aaa\nbb\n.* \\[WARNING\\] log file: 4 line\\(s\\) are missing here; they could not "
                           "be written \\(File too large\\)\nfff\n"));
  EXPECT_THAT(
      ReadWholeFile(folder.Path("notices")),
      MatchesRegex("could not write to \".*\" \\(File too large\\); what is logged is missing from it until it "
                   "can be written again\nwriting to \".*\" again; 4 line\\(s\\) could not be written to it\n"));
}

// A FIFO would block the opening until something reads it; a device cannot be rotated.
TEST_F(LogFileTest, OnlyARegularFileIsOpenedAlsoThroughALink) {
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/null", path);
  RotatingFile device(path, 8, 1, {});
  EXPECT_FALSE(device.OpenLogFile());
  EXPECT_EQ(device.OpenFailure(), ReadFailure::notRegular);

  const std::string fifo = folder.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RotatingFile pipe(fifo, 8, 1, {});
  EXPECT_FALSE(pipe.OpenLogFile());
  EXPECT_EQ(pipe.OpenFailure(), ReadFailure::notRegular);

  const std::string target = folder.Write("target.log", "aaa\n");
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
  Open(1).WriteLogFile("bbb\n", start);
  EXPECT_EQ(ReadWholeFile(target), "aaa\nbbb\n");
}

// Started as "hub > hub.log --log-file /dev/stdout", the copy of each line and the line itself would overwrite each
// other.
TEST_F(LogFileTest, TheFileThatTheConsoleOutputGoesToIsRefused) {
  for (const std::string& given : {path, std::string("/dev/stdout")}) {
    const auto startIntoOwnOutput = [&] {
      const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (file < 0 || dup2(file, STDOUT_FILENO) < 0) std::abort();
      std::exit(StartLogFile(given, 1 << 20, 1) ? 1 : 0);
    };
    EXPECT_EXIT(startIntoOwnOutput(), testing::ExitedWithCode(0),
                "--log-file \"" + given + "\" is where the console output already goes");
  }
}

// A certificate tool run by root beside the service logs into the service's file.
TEST_F(LogFileTest, WhatRootLogsIntoAnotherUsersFolderStaysThatUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  constexpr uid_t kServiceUser = 4321;
  ASSERT_EQ(chown(folder.Path("logs").c_str(), kServiceUser, kServiceUser), 0);
  const auto owner = [](const std::string& file) {
    struct stat status {};
    EXPECT_EQ(lstat(file.c_str(), &status), 0) << file;
    return status.st_uid;
  };

  // The file is root's, as an earlier run as root left it, and rotation makes a new one.
  Open(1).WriteLogFile("aaa\nbbb\nccc\n", start);
  EXPECT_EQ(owner(path), kServiceUser);
  EXPECT_EQ(owner(path + ".1"), kServiceUser);

  // A file removed under the hub is made anew.
  RotatingFile file = Open(1);
  std::filesystem::remove(path);
  file.WriteLogFile("ddd\n", start + 1s);
  EXPECT_EQ(owner(path), kServiceUser);

  // A link that the folder's owner put there is written through, but what it points to is not given away.
  const std::string elsewhere = folder.Write("elsewhere.log", "");
  std::filesystem::remove(path);
  std::filesystem::create_symlink(elsewhere, path);
  Open(1).WriteLogFile("ddd\n", start);
  EXPECT_EQ(ReadWholeFile(elsewhere), "ddd\n");
  EXPECT_EQ(owner(elsewhere), 0u);
}

TEST_F(LogFileTest, HeavyOutputSurvivesAConsoleThatHasGone) {
  constexpr size_t kMaxSize = 1 << 20;
  constexpr int kLines = 50000;
  const auto printToBrokenConsole = [&] {
    PrepareProcess();
    int console[2];
    if (pipe(console) != 0 || close(console[0]) != 0 || dup2(console[1], STDOUT_FILENO) < 0) std::abort();
    StartLogFile(path, kMaxSize, 3);
    for (int line = 0; line < kLines; ++line) std::printf("\033[32m%099d\033[0m\n", line);
    std::exit(0);
  };
  ASSERT_EXIT(printToBrokenConsole(), testing::ExitedWithCode(0), "");

  std::string printed;
  for (int line = 0; line < kLines; ++line) printed += Format("%099d\n", line);
  std::string kept;
  for (const char* suffix : {".3", ".2", ".1", ""}) {
    EXPECT_LE(Content(suffix).size(), kMaxSize);
    kept += Content(suffix);
  }
  EXPECT_GT(kept.size(), 3 * kMaxSize);
  // Each line with its time and level.
  kept =
      std::regex_replace(kept, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[INFO\] )", std::regex::multiline), "");
  EXPECT_TRUE(printed.ends_with(kept));
  EXPECT_FALSE(std::filesystem::exists(path + ".4"));
}

}  // namespace
