#include "common/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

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

}  // namespace

void Log(LogLevel level, const char* format, ...) {
  if (level < kThreshold) return;

  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &utc);

  char message[kMessageCapacity];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);

  const LevelStyle style = StyleOf(level);
  std::FILE* const stream = style.toErrorStream ? stderr : stdout;
  if (style.colour && (style.toErrorStream ? colourOnError : colourOnOutput)) {
    std::fprintf(stream, "%s%s [%s] %s\033[0m\n", style.colour, time, style.word, message);
  } else {
    std::fprintf(stream, "%s [%s] %s\n", time, style.word, message);
  }
}

void SetLogColour(bool onOutput, bool onError) {
  colourOnOutput = onOutput;
  colourOnError = onError;
}

}  // namespace QVRExampleHelper
