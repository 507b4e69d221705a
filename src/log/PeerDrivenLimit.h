#pragma once

#include <chrono>
#include <span>
#include <string_view>

#include "log/LineKey.h"
#include "log/LineLimiter.h"
#include "log/LineText.h"

namespace QVRLog {

// Limits the lines that a peer's input drives from now on, timed by `clock`; null writes them all again, as at first,
// and forgets what was held back. The program sets it once, before its other threads start.
using LogClock = std::chrono::steady_clock::time_point (*)();
void LimitPeerDrivenLogLines(LogClock clock);
// Writes the counts of the lines held back whose minute is over. Costs next to nothing while none are held back.
void WriteHeldBackLogLineCounts();

// What the limit says of a line about to be written.
struct LineAdmission {
  bool write = true;
  // Where the line's start and text are kept for its count, when it is limited.
  LineLimiter::Kind* kind = nullptr;
};

// Outside a mark, or while nothing is limited, every line is written, and its text is not made here. `write` writes
// the count of the minute that this line begins.
LineAdmission AdmitLine(const LineKey& key, int level, LineLimiter::Writer write, LineText& text);
// What a line that was admitted began with, up to its text.
void KeepLine(LineLimiter::Kind& kind, std::string_view lead);
// The lines of these kinds were not written after all, so the next of each is.
void ForgetLines(std::span<LineLimiter::Kind* const> kinds);

}  // namespace QVRLog
