#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "log/LineKey.h"
#include "log/LineText.h"
#include "log/LogSender.h"

namespace QVRLog {

// Lines of one kind that come again and again: in each period (a minute), the first is written in full, and so is a
// line whose text differs from those already written in full in that period, up to a few texts; when the period is
// over, a count says how many more came, of how many texts, and from whom, and the next line begins a new period. So
// no flood, from one peer or from many, can push the rest of the log out, and no kind or value hides another. A line
// that is only counted is looked up in a table made once, and its text is known by its arguments: it is neither
// formatted nor stored, but for the first of a period, which the count quotes.
class LineLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Writes a count line, without its line end, at the level of the lines that it counts.
  using Writer = void (*)(int level, const char* line);
  // At most this many kinds at once; kinds past these share one count. A kind whose period is over gives up its place
  // to a new one, once its count is written.
  static constexpr size_t kKinds = 1024;
  // A period writes this many different texts of a kind in full.
  static constexpr size_t kTextsInFull = 4;
  // A count names this many senders, and says how many more there were, up to kCountedSenders; it says how many
  // different texts it counts, up to kCountedTexts.
  static constexpr size_t kNamedSenders = 3;
  static constexpr size_t kCountedSenders = 64;
  static constexpr size_t kCountedTexts = 64;
  // How much of a counted line's text a count quotes.
  static constexpr size_t kQuotedText = 160;

  // What the table holds of one kind of line. Only its address leaves the limiter, as the handle of a line admitted.
  struct Kind;

  explicit LineLimiter(std::chrono::seconds period = std::chrono::seconds(60));
  LineLimiter(const LineLimiter&) = delete;
  LineLimiter& operator=(const LineLimiter&) = delete;
  ~LineLimiter();

  // The kind, when its line is to be written in full; null when it is held back. A count of the kind's lines that is
  // still due is written first. The text is told from those already written in full by its arguments, unmade.
  // `sender` names who sent what the line is about; it may be empty. A line that begins a period gives its count's
  // `write` and `level`.
  Kind* Admit(const LineKey& key, int level, Writer write, std::string_view sender, LineText& text, TimePoint now);
  // What the kind's line in full began with, up to its text, for its count; out of memory, the count may go without.
  static void Keep(Kind& kind, std::string_view lead);
  // The kind's line was not written after all, so the next one is. Its place stays where its period began among the
  // others, and is given up in turn.
  static void Forget(Kind& kind);

  void WriteCountsDue(TimePoint now);
  bool IsHoldingBack() const { return holding_.load(std::memory_order_relaxed) != 0; }

 private:
  // A place in `kinds_`, or none.
  using Place = uint32_t;
  static constexpr Place kNoPlace = UINT32_MAX;
  // Chains of the index: twice as many as places, so that a chain is short.
  static constexpr size_t kChains = 2 * kKinds;

  Kind& Find(const LineKey& key, TimePoint now);
  // A place for a new kind: one never taken, else the one whose period began first, if it is over.
  Place FreePlace(TimePoint now);
  void Unchain(Place place);
  // Moves the kind, whose period begins, to the end of the order in which periods began.
  void BeginPeriod(Place place);
  void Unorder(Place place);
  bool IsRunning(const Kind& kind, TimePoint now) const;
  // False when memory ran out for what the kind keeps of its lines held back: the line is then written in full.
  bool Hold(Kind& kind, std::string_view sender, LineText& text, uint64_t textHash);
  void WriteCount(Kind& kind);

  std::chrono::seconds period_;
  std::vector<Kind> kinds_;  // the places, and last the one that the kinds past them share
  // Finds a kind's place by its key without looking at the others: the first place of each chain.
  std::vector<Place> chains_;
  // The places from this one on were never taken.
  Place neverTaken_ = 0;
  // The places taken, in the order in which their periods began: the first is the first to be over.
  Place first_ = kNoPlace;
  Place last_ = kNoPlace;
  std::atomic<size_t> holding_ = 0;  // kinds with a count not yet written
  TimePoint nextDue_ = TimePoint::max();
};

}  // namespace QVRLog
