#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ScConnection;

/// One BVLC-SC message on its way to the stack. It may outlive its connection's socket.
struct ScReceivedFrame {
  const std::string& ConnectionString() const;

  /// The listen URI; empty for a frame from another hub.
  const std::string& SourceUri() const;

  uint64_t sequence = 0;
  std::shared_ptr<ScConnection> connection;
  std::vector<uint8_t> payload;
};

/// Numbered as the stack takes them.
enum class ScWebSocketStatus : uint8_t { connected = 2, closed = 3, closedWithError = 4 };

struct ScStatusEvent {
  uint64_t sequence = 0;
  std::string connectionString;
  ScWebSocketStatus status = ScWebSocketStatus::closed;
  uint16_t closeCode = 0;
};

/// What waits for the stack, from all connections: frames and status changes, numbered on one time line.
///
/// The connections that have frames waiting take turns, and each connection's frames keep their order. A turn takes
/// the frames that the connection had waiting when it began, at most `kMostFramesInATurn`: what came together goes
/// on together, and a peer that floods the hub delays another's frame by no more than one turn of its own. A turn
/// also ends once its frames have made `kMostSendsInATurn` frames to send: a broadcast costs a copy for every device,
/// so a turn of broadcasts is counted by what it sends, not by what it takes. And a turn ends once its frames have
/// taken `kLongestTurn` to handle: a request whose answer takes a millisecond to make costs its sender the rest of its
/// turn rather than holding the others up for 32 of them, while a turn of frames that are only relayed, a few
/// microseconds each, goes on whole.
class ScReceiveQueue {
 public:
  static constexpr size_t kMostFramesInATurn = 32;
  static constexpr size_t kMostSendsInATurn = 1024;
  static constexpr std::chrono::microseconds kLongestTurn{1000};

  void PushFrame(const std::shared_ptr<ScConnection>& connection, std::vector<uint8_t> payload);
  bool PopFrame(ScReceivedFrame& frame);
  /// The frames that handling the last frame popped made to send, charged to its turn when that has not ended.
  void ChargeSends(uint64_t sends) {
    if (turnLeft_ != 0) turnSends_ += sends;
  }
  /// The time that handling the last frame popped took, charged to its turn when that has not ended.
  void ChargeTime(std::chrono::nanoseconds spent) {
    if (turnLeft_ != 0) turnTime_ += spent;
  }
  size_t Size() const { return size_; }
  size_t WaitingFrames(std::string_view connectionString) const;
  /// Whether a status change of the connection waits for the stack.
  bool HasStatusEvent(std::string_view connectionString) const;

  void QueueStatusEvent(const std::shared_ptr<ScConnection>& connection, ScWebSocketStatus status, uint16_t closeCode);

  /// The oldest status change that would not overtake a frame or an earlier change of its own connection.
  bool PopStatusEvent(ScStatusEvent& event);

  /// Forgets everything that came from one connection.
  void PurgeConnection(std::string_view connectionString);

  /// Forgets everything, and numbers from 1 again.
  void Clear();

 private:
  struct QueuedEvent {
    ScStatusEvent event;
    std::shared_ptr<const ScConnection> connection;
  };

  bool WaitsForFrames(const QueuedEvent& queued) const;
  void PassTurn();

  uint64_t nextSequence_ = 1;
  /// The connections that have frames waiting, each once: whose frame is taken next, and after it. Each keeps its own
  /// frames, so a burst costs no allocation of its own.
  std::deque<std::shared_ptr<ScConnection>> turns_;
  size_t size_ = 0;
  size_t turnLeft_ = 0;                  ///< How many more frames the connection at the front takes in its turn.
  uint64_t turnSends_ = 0;               ///< What the frames of that turn have made to send so far.
  std::chrono::nanoseconds turnTime_{};  ///< And how long they have taken to handle.
  std::deque<QueuedEvent> events_;
};
