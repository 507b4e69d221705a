#include "log/PeerDrivenLimit.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "log/PeerDrivenLogLines.h"

namespace QVRLog {
namespace {

// The one limit on the lines that peers drive, the stack's and the hub's, once the program has asked for one.
struct PeerDrivenLimit {
  std::mutex mutex;
  std::atomic<LogClock> clock = nullptr;
  std::unique_ptr<LineLimiter> lines;
};

PeerDrivenLimit& TheLimit() {
  static PeerDrivenLimit limit;
  return limit;
}

}  // namespace

void LimitPeerDrivenLogLines(LogClock clock) {
  PeerDrivenLimit& limit = TheLimit();
  const std::lock_guard lock(limit.mutex);
  // Null forgets what was held back, so that a new limit starts afresh.
  limit.clock.store(nullptr, std::memory_order_release);
  if (!clock) limit.lines.reset();
  if (clock && !limit.lines) limit.lines = std::make_unique<LineLimiter>();
  limit.clock.store(clock, std::memory_order_release);
}

void WriteHeldBackLogLineCounts() {
  PeerDrivenLimit& limit = TheLimit();
  const LogClock clock = limit.clock.load(std::memory_order_acquire);
  if (!clock || !limit.lines->IsHoldingBack()) return;
  const std::lock_guard lock(limit.mutex);
  if (limit.lines) limit.lines->WriteCountsDue(clock());
}

LineAdmission AdmitLine(const LineKey& key, int level, LineLimiter::Writer write, LineText& text) {
  if (!PeerDrivenLogLines::IsOpen()) return {};
  PeerDrivenLimit& limit = TheLimit();
  const LogClock clock = limit.clock.load(std::memory_order_acquire);
  if (!clock) return {};
  const std::lock_guard lock(limit.mutex);
  LineLimiter::Kind* kind = limit.lines->Admit(key, level, write, PeerDrivenLogLines::Sender(), text, clock());
  return {kind != nullptr, kind};
}

void KeepLine(LineLimiter::Kind& kind, std::string_view lead) {
  const std::lock_guard lock(TheLimit().mutex);
  LineLimiter::Keep(kind, lead);
}

void ForgetLines(std::span<LineLimiter::Kind* const> kinds) {
  if (kinds.empty()) return;
  const std::lock_guard lock(TheLimit().mutex);
  for (LineLimiter::Kind* kind : kinds) LineLimiter::Forget(*kind);
}

}  // namespace QVRLog
