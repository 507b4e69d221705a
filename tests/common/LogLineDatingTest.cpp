#include "common/LogLineDating.h"

#include <gmock/gmock.h>

#include <regex>

namespace {

// The file's lines with the time that they were given replaced by "T".
std::string Undated(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(2\d{3}-\d\d-\d\d \d\d:\d\d:\d\d \[)"), "T [");
}

// Whoever wrote a line, it reaches the file with its time and level; a line that has them already keeps its own.
TEST(LogLineDating, EveryLineOfTheFileHasItsTimeAndLevel) {
  const std::string marked = std::string(1, LogLineDating::kLevelMark) + "3";
  const struct {
    std::string written, filed;
  } rows[] = {
      {"1999-01-31 23:59:59 [OK] ready\n", "1999-01-31 23:59:59 [OK] ready\n"},
      {"Vornholt BACnet SC Hub v1.2.1\n", "T [INFO] Vornholt BACnet SC Hub v1.2.1\n"},
      {"FYI: stopped.\n", "T [INFO] FYI: stopped.\n"},
      // The level stands where the text's own word for it stood, once.
      {"Error: --stage-timeout expects 1 to 3600 seconds\n", "T [ERROR] --stage-timeout expects 1 to 3600 seconds\n"},
      {"Warning: ignoring invalid --http-port\n", "T [WARNING] ignoring invalid --http-port\n"},
      {marked + "Warning: a marked warning\n" + marked + "Error: not its level\n",
       "T [WARNING] a marked warning\nT [WARNING] Error: not its level\n"},
      {"::A::B::Decode() in file: a.cpp(12) - Error: Invalid tag\n",
       "T [ERROR] ::A::B::Decode() in file: a.cpp(12) - Error: Invalid tag\n"},
      {"::A::B() in file: a.cpp(1) - FYI: Dropped 3\n", "T [INFO] ::A::B() in file: a.cpp(1) - FYI: Dropped 3\n"},
      // A writer's mark wins over what the text says.
      {marked + "BACnet/SC: peer broke the framing\n" + marked + "FYI: and closed\n",
       "T [WARNING] BACnet/SC: peer broke the framing\nT [WARNING] FYI: and closed\n"},
      {"\n\n", ""},
      // Not quite the time of a line.
      {"1999-01-31 23:59 [OK] ready\n", "T [INFO] 1999-01-31 23:59 [OK] ready\n"},
  };
  for (const auto& row : rows) {
    LogLineDating dating;
    std::string filed = dating.ForFile(row.written);
    filed += dating.Finish();
    EXPECT_EQ(Undated(filed), row.filed) << row.written;
  }
}

// The pipe hands the text over in pieces wherever they end: a line is dated once, when it ends; an unfinished one at
// the end, or where a marked line follows it, as the refusal follows a question whose answer the terminal echoed. The
// console shows all as written, but for the marks.
TEST(LogLineDating, ALineInPiecesIsDatedOnceAndMarksNeverShow) {
  const std::string mark(1, LogLineDating::kLevelMark);
  const struct {
    std::string written, shown, filed;
  } rows[] = {
      {mark + "4BACnet/SC: cannot start listening\nInstall it? [y/N] ",
       "BACnet/SC: cannot start listening\nInstall it? [y/N] ",
       "T [ERROR] BACnet/SC: cannot start listening\nT [INFO] Install it? [y/N] \n"},
      {"Install it all the same? [y/N] " + mark + "4Error: not installed.\n",
       "Install it all the same? [y/N] Error: not installed.\n",
       "T [INFO] Install it all the same? [y/N] \nT [ERROR] not installed.\n"},
  };
  for (const auto& row : rows) {
    for (size_t split = 0; split <= row.written.size(); ++split) {
      LogLineDating dating;
      const std::string_view first = std::string_view(row.written).substr(0, split);
      const std::string_view second = std::string_view(row.written).substr(split);
      std::string shown = dating.ForConsole(first);
      shown += dating.ForConsole(second);
      EXPECT_EQ(shown, row.shown) << split;
      std::string filed = dating.ForFile(first);
      filed += dating.ForFile(second);
      filed += dating.Finish();
      EXPECT_EQ(Undated(filed), row.filed) << split;
    }
  }
}

}  // namespace
