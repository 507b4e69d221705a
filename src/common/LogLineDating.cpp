#include "common/LogLineDating.h"

#include <cctype>

namespace {

// A line with no end yet goes out in pieces of this size, the first with its time and level.
constexpr size_t kLongestHeldLine = 65536;

bool IsDigit(char octet) { return std::isdigit(static_cast<unsigned char>(octet)) != 0; }

}  // namespace

std::string LogLineDating::ForConsole(std::string_view output) {
  std::string shown;
  shown.reserve(output.size());
  for (const char octet : output) {
    if (consoleAfterMark_) {
      consoleAfterMark_ = false;  // the level's number
      continue;
    }
    if (octet == kLevelMark) {
      consoleAfterMark_ = true;
      continue;
    }
    shown += octet;
  }
  return shown;
}

std::string LogLineDating::ForFile(std::string_view plain) {
  std::string dated;
  for (const char octet : plain) {
    if (afterMark_) {
      afterMark_ = false;
      markedLevel_ = octet - '0';
      continue;
    }
    if (octet == kLevelMark) {
      EndUnfinishedLine(dated);
      afterMark_ = true;
      continue;
    }
    line_ += octet;
    if (octet == '\n' || line_.size() >= kLongestHeldLine) EndLine(dated);
  }
  return dated;
}

// A marked line that comes after a question on the console, whose answer the terminal echoed with its end, begins a
// line of its own.
void LogLineDating::EndUnfinishedLine(std::string& dated) {
  if (!line_.empty()) {
    line_ += '\n';
    EndLine(dated);
  } else if (continuing_) {
    dated += '\n';
    continuing_ = false;
    markedLevel_ = -1;
  }
}

std::string LogLineDating::Finish() {
  std::string dated;
  if (!line_.empty()) {
    line_ += '\n';
    EndLine(dated);
  }
  return dated;
}

void LogLineDating::EndLine(std::string& dated) {
  const bool ended = line_.back() == '\n';
  std::string_view text(line_);
  if (ended) text.remove_suffix(1);
  // A piece of a long line that was begun already goes on as it is.
  if (continuing_ || IsDated(text)) {
    dated += line_;
  } else if (!text.empty()) {
    const LogLevel level = markedLevel_ >= 0 ? static_cast<LogLevel>(markedLevel_) : LevelOf(text);
    std::string stamped = PlainLogLine(level, std::string(WithoutLevelWord(text, level)));
    if (!ended) stamped.pop_back();
    dated += stamped;
  }
  continuing_ = !ended;
  if (ended) markedLevel_ = -1;
  line_.clear();
}

// "2026-01-31 23:59:59 [WARNING] ", as `Log` begins its lines.
bool LogLineDating::IsDated(std::string_view line) {
  constexpr std::string_view kForm = "0000-00-00 00:00:00 [";
  if (line.size() <= kForm.size()) return false;
  for (size_t index = 0; index < kForm.size(); ++index) {
    if (kForm[index] == '0' ? !IsDigit(line[index]) : line[index] != kForm[index]) return false;
  }
  return line.find("] ", kForm.size()) != std::string_view::npos;
}

// "Warning: " or "Error: " where the line's level says as much already: "[WARNING] ignoring ...".
std::string_view LogLineDating::WithoutLevelWord(std::string_view line, LogLevel level) {
  const std::string_view word = level == LogLevel::warning ? "Warning: " : level == LogLevel::error ? "Error: " : "";
  if (!word.empty() && line.starts_with(word) && line.size() > word.size()) line.remove_prefix(word.size());
  return line;
}

LogLevel LogLineDating::LevelOf(std::string_view line) {
  // The stack's "::Class::Method() in file: path(line) - Error: text".
  if (line.starts_with("::")) {
    const size_t place = line.find("() in file: ");
    const size_t kind = place == std::string_view::npos ? place : line.find(") - ", place);
    if (kind != std::string_view::npos) line.remove_prefix(kind + 4);
  }
  if (line.starts_with("Error: ")) return LogLevel::error;
  if (line.starts_with("Warning: ")) return LogLevel::warning;
  if (line.starts_with("DEBUG: ")) return LogLevel::debug;
  return LogLevel::info;
}
