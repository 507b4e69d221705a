#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "log/LineKey.h"
#include "log/LogSender.h"
#include "log/Throttle.h"

namespace QVRLog {

// Lines of one kind that come again and again: the first is written in full, and then, once a period while they go
// on, how many more came and from whom. So no flood, from one peer or from many, can push the rest of the log out, and
// no kind hides another. Deciding is a look-up in a table made once: a line held back is neither formatted nor stored.
class LineLimiter {
 public:
  using TimePoint = Throttle::TimePoint;
  // Writes a count line, without its line end, at the level of the lines that it counts.
  using Writer = void (*)(int level, const char* line);
  // Kinds past these share one count.
  static constexpr size_t kKinds = 1024;
  // A count names this many senders, and says how many more there were, up to kCountedSenders.
  static constexpr size_t kNamedSenders = 3;
  static constexpr size_t kCountedSenders = 64;
  // How much of the first line's text a count quotes.
  static constexpr size_t kQuotedText = 160;

  // What the table holds of one kind of line. Only its address leaves the limiter, as the handle of a line admitted.
  struct Kind;

  explicit LineLimiter(std::chrono::seconds period = std::chrono::seconds(60));
  LineLimiter(const LineLimiter&) = delete;
  LineLimiter& operator=(const LineLimiter&) = delete;
  ~LineLimiter();

  // The kind, when its line is to be written in full; null when it is held back. A count of the kind's lines that is
  // still due is written first.
  // `sender` names who sent what the line is about; it may be empty.
  Kind* Admit(const LineKey& key, int level, Writer write, std::string_view sender, TimePoint now);
  // What the kind's line in full began with, up to its text, and the text, for its count.
  static void Keep(Kind& kind, std::string_view lead, std::string_view text);
  // The kind's line was not written after all, so the next one is.
  static void Forget(Kind& kind);

  void WriteCountsDue(TimePoint now);
  bool IsHoldingBack() const { return holding_.load(std::memory_order_relaxed) != 0; }

 private:
  Kind& Find(const LineKey& key);
  static void NoteSender(Kind& kind, std::string_view sender);
  void WriteCount(Kind& kind, uint64_t count) const;

  std::chrono::seconds period_;
  std::vector<Kind> kinds_;
  std::atomic<size_t> holding_ = 0;  // kinds with a count not yet written
  TimePoint nextDue_ = TimePoint::max();
};

}  // namespace QVRLog
