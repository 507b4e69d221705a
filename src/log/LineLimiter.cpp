#include "log/LineLimiter.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace QVRLog {
namespace {

// A small set of hashes, counted up to its size and then only known to have overflowed. Hashes of 0 mark free slots.
template <size_t kSize>
class HashCount {
 public:
  void Add(uint64_t hash) {
    if (overflowed_) return;
    hash |= 1;
    for (size_t probe = 0; probe < kSize; ++probe) {
      uint64_t& slot = slots_[(hash + probe) % kSize];
      if (slot == hash) return;
      if (slot != 0) continue;
      slot = hash;
      ++count_;
      return;
    }
    overflowed_ = true;
  }
  size_t Count() const { return count_; }
  bool Overflowed() const { return overflowed_; }
  void Clear() {
    if (count_ != 0 || overflowed_) slots_.fill(0);
    count_ = 0;
    overflowed_ = false;
  }

 private:
  std::array<uint64_t, kSize> slots_{};
  size_t count_ = 0;
  bool overflowed_ = false;
};

// What a kind keeps of the lines it holds back in a period, for their count. Made in one allocation, so that out of
// memory a line is either kept for its count or written in full.
struct HeldBack {
  char text[LineLimiter::kQuotedText + sizeof "..."];  // the first line held back in the period, as a count quotes it
  // The senders: the first few by name, the rest as hashes of their names; and the texts.
  std::array<LogSender, LineLimiter::kNamedSenders> named;
  size_t namedCount = 0;
  HashCount<LineLimiter::kCountedSenders> otherSenders;
  HashCount<LineLimiter::kCountedTexts> heldTexts;
};

}  // namespace

struct LineLimiter::Kind {
  // A place that a new kind may take: nothing held back, and no period running.
  void Take(const LineKey& taken) {
    key = taken;
    level = 0;
    write = nullptr;
    periodStart.reset();
    lead.clear();
  }

  LineKey key;
  int level = 0;
  Writer write = nullptr;
  std::optional<TimePoint> periodStart;  // of the running period, if any
  // The texts written in full in the running period, each known by the hash of its format and arguments.
  std::array<uint64_t, kTextsInFull> textsInFull{};
  size_t textsInFullCount = 0;
  uint64_t heldBack = 0;
  std::string lead;  // what the kind's last line in full began with, up to its text
  // Made when the kind first holds a line back, and kept: the table's thousand kinds, most of which never do, cost the
  // hub no more than their keys and periods.
  std::unique_ptr<HeldBack> held;
  // Where the table keeps it: the next place of its chain in the index, and its neighbours in the order in which
  // periods began.
  Place nextInChain = kNoPlace;
  Place earlier = kNoPlace;
  Place later = kNoPlace;
  bool ordered = false;
};

namespace {

uint64_t Mix(uint64_t value) { return (value ^ (value >> 29)) * 0x9E3779B97F4A7C15ULL; }

size_t HashOf(const LineKey& key) {
  uint64_t hash = Mix(reinterpret_cast<uintptr_t>(key.place));
  hash = Mix(hash ^ key.detail);
  hash = Mix(hash ^ reinterpret_cast<uintptr_t>(key.format));
  hash = Mix(hash ^ key.texts);
  return static_cast<size_t>(Mix(hash ^ reinterpret_cast<uintptr_t>(key.text)));
}

// Appends to a count line, cut at its size.
class CountLine {
 public:
  CountLine(char* text, size_t size) : text_(text), size_(size) { text_[0] = '\0'; }

  template <class... Values>
  [[gnu::format(printf, 2, 0)]] void Append(const char* format, Values... values) {
    if (length_ + 1 >= size_) return;
    const int written = std::snprintf(text_ + length_, size_ - length_, format, values...);
    length_ = std::min(size_ - 1, length_ + static_cast<size_t>(std::max(written, 0)));
  }

 private:
  char* text_;
  size_t size_;
  size_t length_ = 0;
};

}  // namespace

LineLimiter::LineLimiter(std::chrono::seconds period)
    : period_(period), kinds_(kKinds + 1), chains_(kChains, kNoPlace) {}

LineLimiter::~LineLimiter() = default;

LineLimiter::Kind* LineLimiter::Admit(const LineKey& key, int level, Writer write, std::string_view sender,
                                      LineText& text, TimePoint now) {
  Kind& kind = Find(key, now);
  // A text is known by its format and arguments, so that a line only counted is never formatted: one format with
  // other arguments is another text. (Two values that print alike, such as 1.01 and 1.02 as "%.1f", count as two.)
  const uint64_t textHash = text.ArgumentsHash();
  if (IsRunning(kind, now)) {
    const auto written = kind.textsInFull.begin() + static_cast<std::ptrdiff_t>(kind.textsInFullCount);
    if (kind.textsInFullCount == kTextsInFull || std::find(kind.textsInFull.begin(), written, textHash) != written) {
      return Hold(kind, sender, text, textHash) ? nullptr : &kind;
    }
    kind.textsInFull[kind.textsInFullCount++] = textHash;
    return &kind;
  }
  // The period is over: what it held back is counted, and this line begins the next.
  if (kind.heldBack != 0) WriteCount(kind);
  if (&kind != &kinds_.back()) BeginPeriod(static_cast<Place>(&kind - kinds_.data()));
  // Its count goes where its first line went: the further kinds that share a place may be the library's or the hub's.
  kind.level = level;
  kind.write = write;
  kind.periodStart = now;
  kind.textsInFull[0] = textHash;
  kind.textsInFullCount = 1;
  return &kind;
}

void LineLimiter::Keep(Kind& kind, std::string_view lead) {
  try {
    kind.lead.assign(lead);
  } catch (const std::bad_alloc&) {
    // The count goes without this lead: with none in a place just taken, else with the kind's lead of a line before.
  }
}

void LineLimiter::Forget(Kind& kind) { kind.periodStart.reset(); }

void LineLimiter::WriteCountsDue(TimePoint now) {
  if (!IsHoldingBack() || now < nextDue_) return;
  nextDue_ = TimePoint::max();
  for (Kind& kind : kinds_) {
    if (kind.heldBack == 0) continue;
    if (IsRunning(kind, now)) {
      nextDue_ = std::min(nextDue_, *kind.periodStart + period_);
      continue;
    }
    // Its period is over, and ends with this count: the kind's next line begins another and is written in full. The
    // kind keeps its place, and what it made for its lines held back, until a new kind needs the place.
    WriteCount(kind);
  }
}

LineLimiter::Kind& LineLimiter::Find(const LineKey& key, TimePoint now) {
  const size_t chain = HashOf(key) % kChains;
  for (Place place = chains_[chain]; place != kNoPlace; place = kinds_[place].nextInChain) {
    if (kinds_[place].key == key) return kinds_[place];
  }
  const Place place = FreePlace(now);
  if (place == kNoPlace) return kinds_.back();
  Kind& kind = kinds_[place];
  kind.Take(key);
  kind.nextInChain = chains_[chain];
  chains_[chain] = place;
  return kind;
}

LineLimiter::Place LineLimiter::FreePlace(TimePoint now) {
  if (neverTaken_ < kKinds) return neverTaken_++;
  // Periods end in the order in which they began: when the first is still running, so are all the others.
  const Place place = first_;
  if (place == kNoPlace || IsRunning(kinds_[place], now)) return kNoPlace;
  // Its count is due, since its period is over.
  if (kinds_[place].heldBack != 0) WriteCount(kinds_[place]);
  Unchain(place);
  Unorder(place);
  return place;
}

void LineLimiter::Unchain(Place place) {
  Place* link = &chains_[HashOf(kinds_[place].key) % kChains];
  while (*link != place) link = &kinds_[*link].nextInChain;
  *link = kinds_[place].nextInChain;
  kinds_[place].nextInChain = kNoPlace;
}

void LineLimiter::BeginPeriod(Place place) {
  Unorder(place);
  Kind& kind = kinds_[place];
  kind.earlier = last_;
  kind.later = kNoPlace;
  kind.ordered = true;
  (last_ == kNoPlace ? first_ : kinds_[last_].later) = place;
  last_ = place;
}

void LineLimiter::Unorder(Place place) {
  Kind& kind = kinds_[place];
  if (!kind.ordered) return;
  (kind.earlier == kNoPlace ? first_ : kinds_[kind.earlier].later) = kind.later;
  (kind.later == kNoPlace ? last_ : kinds_[kind.later].earlier) = kind.earlier;
  kind.earlier = kNoPlace;
  kind.later = kNoPlace;
  kind.ordered = false;
}

bool LineLimiter::IsRunning(const Kind& kind, TimePoint now) const {
  return kind.periodStart && now - *kind.periodStart < period_;
}

bool LineLimiter::Hold(Kind& kind, std::string_view sender, LineText& text, uint64_t textHash) {
  if (!kind.held) {
    try {
      kind.held = std::make_unique<HeldBack>();
    } catch (const std::bad_alloc&) {
      return false;  // so the line is written in full, rather than lost or counted as nothing
    }
  }
  HeldBack& held = *kind.held;
  if (kind.heldBack++ == 0) {
    holding_.fetch_add(1, std::memory_order_relaxed);
    nextDue_ = std::min(nextDue_, *kind.periodStart + period_);
    const std::string_view quoted = text.Get();
    std::snprintf(held.text, sizeof held.text, "%.*s%s", static_cast<int>(std::min(quoted.size(), kQuotedText)),
                  quoted.data(), quoted.size() > kQuotedText ? "..." : "");
  }
  held.heldTexts.Add(textHash);
  if (sender.empty()) return true;
  const LogSender kept(sender);  // cut as it is kept
  sender = kept.Text();
  const auto named = held.named.begin() + static_cast<std::ptrdiff_t>(held.namedCount);
  if (std::any_of(held.named.begin(), named, [sender](const LogSender& known) { return known.Text() == sender; })) {
    return true;
  }
  if (held.namedCount < kNamedSenders) {
    held.named[held.namedCount++] = kept;
    return true;
  }
  held.otherSenders.Add(std::hash<std::string_view>{}(sender));
  return true;
}

// "<lead>12 more like "<text>" (3 different texts) in the last minute, not written one by one, from A, B, C and 4
// more".
void LineLimiter::WriteCount(Kind& kind) {
  HeldBack& held = *kind.held;  // a count is written only of lines held back
  char text[1024];
  CountLine line(text, sizeof text);
  const uint64_t seconds = static_cast<uint64_t>(period_.count());
  char period[32];
  if (seconds == 60) {
    std::snprintf(period, sizeof period, "minute");
  } else {
    std::snprintf(period, sizeof period, "%" PRIu64 " seconds", seconds);
  }
  if (&kind == &kinds_.back()) {
    line.Append("%" PRIu64 " more lines of further kinds", kind.heldBack);
  } else {
    line.Append("%s%" PRIu64 " more like \"%s\"", kind.lead.c_str(), kind.heldBack, held.text);
    if (held.heldTexts.Overflowed()) {
      line.Append(" (more than %zu different texts)", held.heldTexts.Count());
    } else if (held.heldTexts.Count() > 1) {
      line.Append(" (%zu different texts)", held.heldTexts.Count());
    }
  }
  line.Append(" in the last %s, not written one by one", period);
  for (size_t index = 0; index < held.namedCount; ++index) {
    const std::string_view name = held.named[index].Text();
    const bool last = index + 1 == held.namedCount && held.otherSenders.Count() == 0;
    line.Append(index == 0 ? ", from %.*s" : last ? " and %.*s" : ", %.*s", static_cast<int>(name.size()), name.data());
  }
  if (held.otherSenders.Overflowed()) {
    line.Append(" and more than %zu more", held.otherSenders.Count());
  } else if (held.otherSenders.Count() != 0) {
    line.Append(" and %zu more", held.otherSenders.Count());
  }
  holding_.fetch_sub(1, std::memory_order_relaxed);
  kind.heldBack = 0;
  held.namedCount = 0;
  held.otherSenders.Clear();
  held.heldTexts.Clear();
  if (kind.write) kind.write(kind.level, text);
}

}  // namespace QVRLog
