#pragma once

#include <chrono>
#include <cstdarg>
#include <span>
#include <string_view>
#include <utility>

#include "log/LineLimiter.h"
#include "log/LogSender.h"

namespace QVRLog {

// Marks what this thread logs while it lives as driven by a peer's input: a received frame or request, and all that
// it sets off. Once the program has asked for it, such lines are limited: of each kind the first is written in full,
// and then, once a minute while they go on, how many more came and from whom. Opening one costs a few pointers, so the
// tick opens one for every frame it takes.
class PeerDrivenLogLines {
 public:
  PeerDrivenLogLines() : outer_(current_) { current_ = this; }
  // The sender's name must outlive the mark.
  explicit PeerDrivenLogLines(std::string_view sender) : PeerDrivenLogLines() { sender_ = sender; }
  PeerDrivenLogLines(const PeerDrivenLogLines&) = delete;
  PeerDrivenLogLines& operator=(const PeerDrivenLogLines&) = delete;
  ~PeerDrivenLogLines() { current_ = outer_; }

  // Names who sent what the innermost mark is for, once that is known; does nothing outside a mark. Only the view is
  // kept, so that naming costs the receive step nothing: the name must outlive the mark.
  static void NameSender(std::string_view sender) {
    if (current_) current_->sender_ = sender;
  }
  static bool IsOpen() { return current_ != nullptr; }
  // Who sent it, as far as the marks say: the innermost that names one; empty when none does.
  static std::string_view Sender();

 private:
  friend class UnlimitedLogLines;

  inline static thread_local PeerDrivenLogLines* current_ = nullptr;
  PeerDrivenLogLines* outer_;
  std::string_view sender_;
};

// Marks what this thread logs while it lives as the record of an event, written in full however often it comes, even
// while a peer's frame is handled: a device's join or refused Connect-Request belongs to the connection log's audit
// trail, and a change of the hub's certificates is never only counted.
class UnlimitedLogLines {
 public:
  UnlimitedLogLines() : outer_(std::exchange(PeerDrivenLogLines::current_, nullptr)) {}
  UnlimitedLogLines(const UnlimitedLogLines&) = delete;
  UnlimitedLogLines& operator=(const UnlimitedLogLines&) = delete;
  ~UnlimitedLogLines() { PeerDrivenLogLines::current_ = outer_; }

 private:
  PeerDrivenLogLines* outer_;
};

// Limits the lines that a peer's input drives from now on, timed by `clock`; null writes them all again, as at first,
// and forgets what was held back. The program sets it once, before its other threads start.
using LogClock = std::chrono::steady_clock::time_point (*)();
void LimitPeerDrivenLogLines(LogClock clock);
// Writes the counts of the lines held back whose minute is over. Costs next to nothing while none are held back.
void WriteHeldBackLogLineCounts();

// Whether `text` lies in the program's own image, as a literal does, rather than on the heap or a stack: only such a
// text can tell kinds of line apart, since a made one has another address each time.
bool IsProgramText(const void* text);

// The kind of a line written at `place` and `detail` with `format`: where the format begins by passing a text on, as
// a helper that writes its callers' texts does, that text tells the kinds apart when it is a literal.
[[gnu::format(printf, 3, 0)]] LineKey KeyOf(const void* place, uint64_t detail, const char* format, va_list arguments);

// What the limit says of a line about to be written.
struct LineAdmission {
  bool write = true;
  // Where the line's start and text are kept for its count, when it is limited.
  LineLimiter::Kind* kind = nullptr;
};

// Outside a mark, or while nothing is limited, every line is written. `write` writes the kind's counts.
LineAdmission AdmitLine(const LineKey& key, int level, LineLimiter::Writer write);
// What a line that was admitted began with, up to its text, and the text.
void KeepLine(LineLimiter::Kind& kind, std::string_view lead, std::string_view text);
// The lines of these kinds were not written after all, so the next of each is.
void ForgetLines(std::span<LineLimiter::Kind* const> kinds);

}  // namespace QVRLog
