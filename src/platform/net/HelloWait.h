#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/Descriptor.h"

class EventLoop;
class ReadWatch;

/// TLS connections whose client's first record had not come whole when the listener took them. The library answers
/// that record as it adopts the socket; adopted at once, such a connection would be answered in whichever pass its
/// record came, beside every other that came then, outside the share of handshakes. So each waits here, its socket
/// watched for the record's length, and is handed on once the record has come, in the order in which they came.
class HelloWait {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  /// One whose record has come, with the time by which its handshake and head are to be done.
  struct Come {
    Descriptor socket;
    std::string peer;
    std::chrono::steady_clock::time_point deadline;
  };

  /// A connection's record is to come within `limit` of being taken.
  HelloWait(EventLoop& loop, Clock clock, std::chrono::steady_clock::duration limit);
  ~HelloWait();

  /// Whether a client's first record is whole in the socket; also true when what is there is no such record, or the
  /// peer has ended or reset its side, which the library refuses or closes at once. Otherwise `needed` says how many
  /// octets must be waiting.
  static bool HasCome(int descriptor, size_t& needed);

  /// Whether another may wait: past the bound, connections go to the library as they come.
  bool HasRoom() const;
  void Wait(Descriptor socket, std::string peer, size_t needed);

  /// Closes those whose record has not come in time, a few at most: thousands can be due together.
  void CloseLate();
  bool HasLate() const;

  bool IsEmpty() const { return coming_.empty() && come_.empty(); }
  bool AnyCome() const { return !come_.empty(); }
  /// The one whose record came first, to be handed to the library. Only when `AnyCome`.
  Come TakeFirstCome();

 private:
  struct Coming;
  void OnReadable(std::list<Coming>::iterator place);

  EventLoop& loop_;
  Clock clock_;
  std::chrono::steady_clock::duration limit_;
  // In the order of their deadlines, and in the order in which their records came.
  std::list<Coming> coming_;
  std::list<Coming> come_;
};
