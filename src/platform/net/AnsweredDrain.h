#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "platform/Descriptor.h"
#include "platform/net/HeldConnection.h"

class EventLoop;

/// Connections whose peers a listener has answered in place of the library, and whose sockets it reads and drops
/// until they close or their time is up. RFC 9112, 9.6: closing a socket with unread octets would reset the
/// connection, and a client that sends its whole request before it reads would see its send fail and never read
/// the answer.
///
/// What they still send is read by all of them together at most `kMostDroppedInOneWake` each time the loop wakes, in
/// turns of at most `kMostDroppedInOneRead`, and by each at most a share of each tenth of a second: thousands that send
/// without end must neither make one wake read for each of them nor keep the loop from sleeping.
class AnsweredDrain {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr size_t kMostDroppedInOneWake = 128 << 10;
  static constexpr size_t kMostDroppedInOneRead = 64 << 10;
  /// At most this many are answered and read at once; another closes the one answered first.
  static constexpr size_t kMostAnswered = 256;

  AnsweredDrain(EventLoop& loop, Clock clock);
  ~AnsweredDrain();

  /// Writes `answer` to a held connection, ends the hub's side and takes the connection from `from`.
  void Answer(std::list<HeldConnection>& from, std::list<HeldConnection>::iterator held, const std::string& answer);
  /// A socket whose answer and end have gone already, by TLS: what its peer still sends is ciphered, and dropped.
  void Linger(Descriptor socket);

  /// The peer of an answered connection has sent more: it is read now while the wake has budget left, else in a later
  /// turn.
  void TakeTurn(HeldConnection& held);

  /// Before the loop runs: those that waited longest for a turn are read first, each once.
  void TakeWaitingTurns();
  /// After it has run: those whose peers have closed or whose time is up close, a few at most.
  void CloseDue();
  /// The wake is over: a new budget, and those read in it that may have more wait behind those already waiting.
  void EndWake();

  bool IsEmpty() const { return answered_.empty(); }
  /// The octets that answered peers sent after their answer, read and dropped.
  uint64_t DroppedOctets() const { return droppedOctets_; }

 private:
  void MakeRoom();
  std::unique_ptr<ReadWatch> Watch(HeldConnection& held);
  void DropInput(HeldConnection& held);
  void PaceDropping(HeldConnection& held, std::chrono::steady_clock::time_point now);
  std::list<HeldConnection>::iterator Close(std::list<HeldConnection>::iterator held);

  EventLoop& loop_;
  Clock clock_;
  std::list<HeldConnection> answered_;  // in the order of their deadlines
  // Those with octets waiting that a wake had no budget left for, in the order of their turns; and those read in this
  // wake that may have more, whose next turn comes after theirs.
  std::list<HeldConnection*> turns_;
  std::list<HeldConnection*> laterTurns_;
  size_t wakeBudget_ = kMostDroppedInOneWake;
  uint64_t droppedOctets_ = 0;
};
