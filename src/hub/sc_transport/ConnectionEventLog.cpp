/*
 * Keeps recent connection events in one process-wide queue, guarded by a mutex, and hands out
 * copies of those after a reader's cursor. A reader passes the last sequence number it saw to get
 * what came since.
 */
#include "hub/sc_transport/ConnectionEventLog.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kKeptEvents = 100;

struct EventLog {
  std::mutex mutex;
  std::deque<ScConnectionEvent> events;
  uint64_t lastSequence = 0;
};

EventLog& TheEventLog() {
  static EventLog log;
  return log;
}

std::string UtcNowText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  return {text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc)};
}

}  // namespace

void RecordConnectionEvent(std::string kind, std::string address, std::string subject, std::string issuer,
                           std::string detail, std::string cause, std::string fix) {
  std::string time = UtcNowText();
  EventLog& log = TheEventLog();
  const std::lock_guard lock(log.mutex);
  // Numbering and appending under one lock keeps the queue sorted by sequence, which the binary
  // search below relies on.
  log.events.push_back({++log.lastSequence, std::move(time), std::move(kind), std::move(address), std::move(subject),
                        std::move(issuer), std::move(detail), std::move(cause), std::move(fix)});
  // Numbers are not reused: after 101 events the queue holds 2 to 101.
  if (log.events.size() > kKeptEvents) log.events.pop_front();
}

std::vector<ScConnectionEvent> ConnectionEventsSince(uint64_t cursor) {
  EventLog& log = TheEventLog();
  const std::lock_guard lock(log.mutex);
  // The copy is made before the lock is released. Cursor 0 yields every kept event.
  return {std::ranges::upper_bound(log.events, cursor, {}, &ScConnectionEvent::sequence), log.events.end()};
}
