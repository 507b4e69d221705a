/*
 * Turns printf-style calls into lines with time and level on standard output or standard error.
 * The `Log` functions share one path: `WriteLimited` drops low levels, formats the message and,
 * under a peer-driven mark, asks the limiter before `WriteMessage` writes. They differ in the mark
 * that they hold open and in who supplies the key. `Print` goes round that path and writes its
 * text directly.
 */
#include "common/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "common/LogLineDating.h"
#include "common/Text.h"
#include "log/LineText.h"
#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"

namespace QVRExampleHelper {
namespace {

constexpr LogLevel kThreshold = LogLevel::info;
constexpr size_t kMessageCapacity = 1024;

struct LevelStyle {
  const char* word;
  const char* colour = nullptr;
  bool toErrorStream = false;
};

bool colourOnOutput = false;
bool colourOnError = false;
std::atomic<bool> markingLevels = false;

LevelStyle StyleOf(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return {"DEBUG"};
    case LogLevel::info:
      return {"INFO"};
    case LogLevel::success:
      return {"OK", "\033[32m"};
    case LogLevel::warning:
      return {"WARNING", "\033[33m", true};
    case LogLevel::error:
      return {"ERROR", "\033[31m", true};
  }
  return {"UNKNOWN"};
}

struct LineTime {
  char text[32];
};

LineTime TimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  LineTime time;
  std::strftime(time.text, sizeof time.text, "%Y-%m-%d %H:%M:%S", &utc);
  return time;
}

void WriteMessage(LogLevel level, const char* message) {
  const LineTime time = TimeNow();
  const LevelStyle style = StyleOf(level);
  const bool coloured = style.colour && (style.toErrorStream ? colourOnError : colourOnOutput);
  // The extra 64 hold all the rest: a coloured warning of 1023 octets takes 5 + 19 + 2 + 7 + 2 +
  // 1023 + 4 + 1 = 1063.
  char line[kMessageCapacity + 64];
  const int length = std::snprintf(line, sizeof line, "%s%s [%s] %s%s\n", coloured ? style.colour : "", time.text,
                                   style.word, message, coloured ? "\033[0m" : "");
  // `snprintf` returns the length it wanted, or a negative number on failure. The bounds keep the
  // write inside the array.
  std::fwrite(line, 1, std::min(static_cast<size_t>(std::max(length, 0)), sizeof line - 1),
              style.toErrorStream ? stderr : stdout);
}

// Has the form in which `AdmitLine` takes its writer, with the level as an `int`.
void WriteCount(int level, const char* text) { WriteMessage(static_cast<LogLevel>(level), text); }

// A line's kind is its format, and the literal texts that it passes on, unless `given`.
[[gnu::format(printf, 3, 0)]] void WriteLimited(const QVRLog::LineKey* given, LogLevel level, const char* format,
                                                va_list arguments) {
  if (level < kThreshold) return;
  char message[kMessageCapacity];
  QVRLog::LineText text(message, format, arguments);
  // Without an open mark, a line is written however often it comes.
  if (QVRLog::PeerDrivenLogLines::IsOpen()) {
    const QVRLog::LineKey key = given ? *given : QVRLog::KeyOf(nullptr, 0, text);
    if (!QVRLog::AdmitLine(key, static_cast<int>(level), WriteCount, text).write) return;
  }
  WriteMessage(level, text.Get().data());
}

}  // namespace

void Log(LogLevel level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteLimited(nullptr, level, format, arguments);
  va_end(arguments);
}

void LogFromPeer(const QVRLog::LogSender& sender, LogLevel level, const char* format, ...) {
  // Must live until the line is written, as `WriteLimited` looks for an open mark.
  const QVRLog::PeerDrivenLogLines peerDriven(sender.Text());
  va_list arguments;
  va_start(arguments, format);
  WriteLimited(nullptr, level, format, arguments);
  va_end(arguments);
}

void LogPeerDriven(LogLevel level, const char* format, ...) {
  const QVRLog::PeerDrivenLogLines peerDriven;
  va_list arguments;
  va_start(arguments, format);
  WriteLimited(nullptr, level, format, arguments);
  va_end(arguments);
}

void LogFromPeerAs(const QVRLog::LineKey& key, const QVRLog::LogSender* sender, LogLevel level, const char* format,
                   ...) {
  // Without a sender the mark gets an empty text, not a null pointer to follow.
  const QVRLog::PeerDrivenLogLines peerDriven(sender ? sender->Text() : std::string_view());
  va_list arguments;
  va_start(arguments, format);
  WriteLimited(&key, level, format, arguments);
  va_end(arguments);
}

void Print(LogLevel level, FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatList(format, arguments);
  va_end(arguments);
  if (markingLevels.load(std::memory_order_relaxed)) {
    // The level travels as one digit, so a warning is '3'; this holds for up to ten levels.
    const char mark[] = {LogLineDating::kLevelMark, static_cast<char>('0' + static_cast<int>(level))};
    std::string marked;
    for (size_t start = 0; start < text.size();) {
      // Without a further newline, `find` gives `npos` and the last index is used. "ab\ncd" gives
      // ends 3 and 5, so the pieces are "ab\n" and "cd". Empty text never enters the loop, where
      // `size() - 1` would wrap.
      const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
      marked.append(mark, sizeof mark).append(text, start, end - start);
      start = end;
    }
    text.swap(marked);
  }
  // One write, so that no other line lands inside it.
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Relaxed order is enough, as the flag announces no other data.
void MarkPrintedLevels(bool on) { markingLevels.store(on, std::memory_order_relaxed); }

// Applies neither the threshold nor the limiter, and does not cut the message.
std::string PlainLogLine(LogLevel level, const std::string& message) {
  return std::string(TimeNow().text) + " [" + StyleOf(level).word + "] " + message + "\n";
}

void BufferStandardOutputByLine() {
  // Static, because `stdout` goes on using it after the return.
  static char buffer[65536];
  // Sends out what the old buffer holds before it is replaced.
  std::fflush(stdout);
  std::setvbuf(stdout, buffer, _IOLBF, sizeof buffer);
}

void SetLogColour(bool onOutput, bool onError) {
  colourOnOutput = onOutput;
  colourOnError = onError;
}

}  // namespace QVRExampleHelper
