#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/Descriptor.h"
#include "platform/net/HeldConnection.h"
#include "platform/net/LwsContext.h"

class AnsweredDrain;
class EventLoop;

/// New connections to a listener without TLS, held back from libwebsockets until their request heads have come whole
/// and been screened: then the library is handed each with its head as the screen gave it, or the peer gets the
/// screen's answer. A head that has not come in time is closed, as the library would close it.
///
/// Thousands of heads can grow, end or time out together: a pass looks at `kMostLooksInOnePass` heads, and hands on,
/// answers or closes a few; the rest wait their turn, unwatched, and are served first in the passes that follow.
class HeadHold {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  /// Hands a socket to the library, which reads `readFirst` before the socket.
  using Adoption = std::function<void(Descriptor socket, const std::string& readFirst)>;
  /// Told the peer of a connection that opened with a TLS handshake, which the library then refuses.
  using TlsOnPlainPort = std::function<void(const std::string& peer)>;

  static constexpr int kMostLooksInOnePass = 64;
  static constexpr int kMostReleasesInOnePass = 32;

  /// `screen` and `drain` must outlive the hold. A head is to come within `limit` of its connection being taken.
  HeadHold(EventLoop& loop, Clock clock, std::chrono::steady_clock::duration limit, LwsContext::HeadScreen screen,
           Adoption adopt, AnsweredDrain& drain);
  ~HeadHold();

  void ReportTlsOnPlainPort(TlsOnPlainPort report) { tlsOnPlainPort_ = std::move(report); }

  /// Whether another may be held: past the bound, connections go to the library as they come.
  bool HasRoom() const;
  void Hold(Descriptor socket, std::string peer);

  /// Before the loop runs: the heads that waited for a look are looked at, those that waited longest first.
  void TakeWaitingTurns();
  /// After it has run: a few of the heads that have come, or failed, are handed on, answered or closed, and a few of
  /// those whose time is up are closed.
  void Release();
  /// The wake is over: the next may look at as many heads again.
  void EndWake() { looksLeft_ = kMostLooksInOnePass; }

  bool IsEmpty() const { return held_.empty() && settled_.empty(); }
  /// Whether some head waits for a look, to be handed on, or to be closed, so that the loop must not sleep.
  bool HasPendingWork() const;

 private:
  std::unique_ptr<ReadWatch> Watch(HeldConnection& held);
  void Look(HeldConnection& held);
  void Settle(HeldConnection& held);
  static void ReadHead(HeldConnection& held);
  bool HasExpired(std::chrono::steady_clock::time_point now) const;
  // False when it has been answered, and stays with the drain until the peer has seen the answer.
  bool Hand(std::list<HeldConnection>::iterator held);
  void HandOn(HeldConnection& held, const std::string& readFirst);

  EventLoop& loop_;
  Clock clock_;
  std::chrono::steady_clock::duration limit_;
  LwsContext::HeadScreen screen_;
  Adoption adopt_;
  AnsweredDrain& drain_;
  TlsOnPlainPort tlsOnPlainPort_;
  std::list<HeldConnection> held_;     // whose heads are coming, in the order of their deadlines
  std::list<HeldConnection> settled_;  // whose heads have come, or who failed, in the order in which they did
  // Those whose sockets became readable after the pass had looked at as many as it may, in the order of their turns.
  std::list<HeldConnection*> turns_;
  int looksLeft_ = kMostLooksInOnePass;
};
