#pragma once

#include <chrono>
#include <functional>

/// The share of the main loop that TLS handshakes may take, for every listener that spends from it: after a flight of
/// a handshake that took some processor time, the next waits as long again. So the listeners together spend at most
/// half of the loop on handshakes, however many sources they come from.
///
/// A larger share would hold other devices' frames up; a smaller one would keep devices that rejoin after an outage
/// waiting (some 60 joins a second with a quarter). Only the main thread spends from it.
class HandshakeBudget {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  /// The processor time that the spending thread has used so far.
  using ProcessorClock = std::function<std::chrono::microseconds()>;

  HandshakeBudget(Clock clock, ProcessorClock used);
  HandshakeBudget(const HandshakeBudget&) = delete;
  HandshakeBudget& operator=(const HandshakeBudget&) = delete;

  /// The one that the main thread's listeners share, on the steady clock and the thread's processor time.
  static HandshakeBudget& OfMainThread();

  /// Whether a flight may be answered now.
  bool MayHandshake() const { return clock_() >= restEnds_; }
  /// How long until one may; zero when one may now.
  std::chrono::steady_clock::duration Rest() const;

  /// Answers a flight, and rests for as long as it took.
  template <typename Flight>
  void Spend(Flight&& flight) {
    const std::chrono::microseconds before = used_();
    flight();
    Charge(used_() - before);
  }
  void Charge(std::chrono::microseconds cost);

 private:
  Clock clock_;
  ProcessorClock used_;
  std::chrono::steady_clock::time_point restEnds_;
};
