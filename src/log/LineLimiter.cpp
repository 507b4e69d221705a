#include "log/LineLimiter.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace QVRLog {

struct LineLimiter::Kind {
  LineKey key;
  bool used = false;
  int level = 0;
  Writer write = nullptr;
  Throttle throttle;
  std::string lead;  // what the kind's last line in full began with, up to its text
  std::string text;  // and its text
  // The senders of the lines held back: the first few by name, the rest as hashes of their names.
  std::array<LogSender, kNamedSenders> named;
  size_t namedCount = 0;
  std::unique_ptr<uint64_t[]> others;
  size_t otherCount = 0;
  bool othersOverflowed = false;

  explicit Kind(std::chrono::seconds period) : throttle(period) {}
};

namespace {

uint64_t Mix(uint64_t value) { return (value ^ (value >> 29)) * 0x9E3779B97F4A7C15ULL; }

size_t HashOf(const LineKey& key) {
  uint64_t hash = Mix(reinterpret_cast<uintptr_t>(key.place));
  hash = Mix(hash ^ key.detail);
  hash = Mix(hash ^ reinterpret_cast<uintptr_t>(key.format));
  return static_cast<size_t>(Mix(hash ^ reinterpret_cast<uintptr_t>(key.text)));
}

// "from A, B, C and 4 more", or nothing when no line named its sender.
void AppendSenders(const LineLimiter::Kind& kind, char* text, size_t size) {
  if (kind.namedCount == 0) return;
  size_t length = std::strlen(text);
  const auto append = [&](const char* format, auto... values) {
    if (length >= size) return;
    const int written = std::snprintf(text + length, size - length, format, values...);
    length = std::min(size, length + static_cast<size_t>(std::max(written, 0)));
  };
  for (size_t index = 0; index < kind.namedCount; ++index) {
    const std::string_view name = kind.named[index].Text();
    const bool last = index + 1 == kind.namedCount && kind.otherCount == 0;
    append(index == 0 ? ", from %.*s" : last ? " and %.*s" : ", %.*s", static_cast<int>(name.size()), name.data());
  }
  if (kind.othersOverflowed) {
    append(" and more than %zu more", kind.otherCount);
  } else if (kind.otherCount != 0) {
    append(" and %zu more", kind.otherCount);
  }
}

}  // namespace

LineLimiter::LineLimiter(std::chrono::seconds period) : period_(period) {
  kinds_.reserve(kKinds + 1);
  for (size_t index = 0; index <= kKinds; ++index) kinds_.emplace_back(period);
  Kind& further = kinds_.back();
  further.used = true;
  further.others = std::make_unique<uint64_t[]>(kCountedSenders);
}

LineLimiter::~LineLimiter() = default;

LineLimiter::Kind* LineLimiter::Admit(const LineKey& key, int level, Writer write, std::string_view sender,
                                      TimePoint now) {
  Kind& kind = Find(key);
  if (!kind.write) {
    kind.level = level;
    kind.write = write;
  }
  const bool wasHolding = kind.throttle.IsHoldingBack();
  if (!kind.throttle.Allow(now)) {
    if (!wasHolding) {
      holding_.fetch_add(1, std::memory_order_relaxed);
      nextDue_ = std::min(nextDue_, kind.throttle.PeriodEnd());
    }
    if (!sender.empty()) NoteSender(kind, sender);
    return nullptr;
  }
  if (wasHolding) {
    holding_.fetch_sub(1, std::memory_order_relaxed);
    WriteCount(kind, kind.throttle.TakeHeldBackCount());
  }
  return &kind;
}

void LineLimiter::Keep(Kind& kind, std::string_view lead, std::string_view text) {
  kind.lead.assign(lead);
  kind.text.assign(text.substr(0, kQuotedText));
  if (text.size() > kQuotedText) kind.text += "...";
}

void LineLimiter::Forget(Kind& kind) { kind.throttle.Reset(); }

void LineLimiter::WriteCountsDue(TimePoint now) {
  if (!IsHoldingBack() || now < nextDue_) return;
  nextDue_ = TimePoint::max();
  for (Kind& kind : kinds_) {
    if (!kind.throttle.IsHoldingBack()) continue;
    if (const uint64_t count = kind.throttle.TakeCountDue(now)) {
      holding_.fetch_sub(1, std::memory_order_relaxed);
      WriteCount(kind, count);
    } else {
      nextDue_ = std::min(nextDue_, kind.throttle.PeriodEnd());
    }
  }
}

LineLimiter::Kind& LineLimiter::Find(const LineKey& key) {
  const size_t start = HashOf(key) % kKinds;
  for (size_t probe = 0; probe < kKinds; ++probe) {
    Kind& kind = kinds_[(start + probe) % kKinds];
    if (kind.used && kind.key == key) return kind;
    if (kind.used) continue;
    // The first line of a kind is always written, so this is no line held back.
    kind.used = true;
    kind.key = key;
    kind.others = std::make_unique<uint64_t[]>(kCountedSenders);
    return kind;
  }
  return kinds_.back();
}

void LineLimiter::NoteSender(Kind& kind, std::string_view sender) {
  const LogSender kept(sender);  // cut as it is kept
  sender = kept.Text();
  const auto named = kind.named.begin() + static_cast<std::ptrdiff_t>(kind.namedCount);
  if (std::any_of(kind.named.begin(), named, [sender](const LogSender& known) { return known.Text() == sender; })) {
    return;
  }
  if (kind.namedCount < kNamedSenders) {
    kind.named[kind.namedCount++] = LogSender(sender);
    return;
  }
  // Hashes of 0 mark free slots.
  const uint64_t hash = std::hash<std::string_view>{}(sender) | 1;
  for (size_t probe = 0; probe < kCountedSenders; ++probe) {
    uint64_t& slot = kind.others[(hash + probe) % kCountedSenders];
    if (slot == hash) return;
    if (slot != 0) continue;
    slot = hash;
    ++kind.otherCount;
    return;
  }
  kind.othersOverflowed = true;
}

void LineLimiter::WriteCount(Kind& kind, uint64_t count) const {
  char text[1024];
  const uint64_t seconds = static_cast<uint64_t>(period_.count());
  char period[32];
  if (seconds == 60) {
    std::snprintf(period, sizeof period, "minute");
  } else {
    std::snprintf(period, sizeof period, "%" PRIu64 " seconds", seconds);
  }
  if (&kind == &kinds_.back()) {
    std::snprintf(text, sizeof text, "%" PRIu64 " more lines of further kinds in the last %s, not written one by one",
                  count, period);
  } else {
    std::snprintf(text, sizeof text, "%s%" PRIu64 " more like \"%s\" in the last %s, not written one by one",
                  kind.lead.c_str(), count, kind.text.c_str(), period);
  }
  AppendSenders(kind, text, sizeof text);
  kind.namedCount = 0;
  if (kind.otherCount != 0 || kind.othersOverflowed) std::fill_n(kind.others.get(), kCountedSenders, 0);
  kind.otherCount = 0;
  kind.othersOverflowed = false;
  if (kind.write) kind.write(kind.level, text);
}

}  // namespace QVRLog
