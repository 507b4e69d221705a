#pragma once

#include <string>
#include <string_view>

#include "common/Log.h"

/// Gives each line that goes into the log file the time it reached the file and its level, where the line does not
/// begin with them itself: the stack's lines, the version lines, plain console messages and the counts of limited
/// lines. The console shows every line as it was written.
///
/// A plain line's level is the one its writer marked it with (`Print`), else the one its text opens with: the stack's
/// "- Error: " after its place in the source, a start-up "Error: " or "Warning: "; any other is INFO. A line that opens
/// with the word of its own level loses it in the file, where the level stands before it: the console's
/// "Warning: ignoring ..." is the file's "[WARNING] ignoring ...". Blank lines carry nothing and are left out of the
/// file.
class LogLineDating {
 public:
  /// Written, while the log file runs, before each line of a plain text with the level's number after it.
  static constexpr char kLevelMark = '\x1e';

  /// What of the output goes to the console: all of it but the marks.
  std::string ForConsole(std::string_view output);
  /// The lines of the output, cleaned of colour, that are complete, each with its time and level.
  std::string ForFile(std::string_view plain);
  /// The rest of an unfinished last line, at the end.
  std::string Finish();

 private:
  static bool IsDated(std::string_view line);
  static LogLevel LevelOf(std::string_view line);
  static std::string_view WithoutLevelWord(std::string_view line, LogLevel level);
  void EndLine(std::string& dated);
  void EndUnfinishedLine(std::string& dated);

  // The console's side: the level's number follows.
  bool consoleAfterMark_ = false;
  // The file's side: the line so far, and its marked level, if any.
  std::string line_;
  bool continuing_ = false;  // the line is a long one's further piece
  bool afterMark_ = false;
  int markedLevel_ = -1;
};
