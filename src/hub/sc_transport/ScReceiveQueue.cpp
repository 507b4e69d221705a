/*
 * Hands frames and status changes to the stack, sharing the frames out fairly among connections.
 * Frames are stored in each connection's own `waiting`, and turns_ lists a connection exactly
 * while that is not empty; every method here keeps the two in step, along with waitingFrames and
 * size_. While turnLeft_ is not 0, the turn belongs to the front of turns_.
 */
#include "hub/sc_transport/ScReceiveQueue.h"

#include <algorithm>

#include "hub/sc_transport/ScConnection.h"

const std::string& ScReceivedFrame::ConnectionString() const { return connection->peer.name; }

const std::string& ScReceivedFrame::SourceUri() const { return connection->sourceUri; }

void ScReceiveQueue::PushFrame(const std::shared_ptr<ScConnection>& connection, std::vector<uint8_t> payload) {
  // Must be tested before the frame is added: only the first waiting frame puts the connection in
  // line, so it is listed once.
  if (connection->waiting.empty()) turns_.push_back(connection);
  connection->waiting.push_back({nextSequence_++, std::move(payload)});
  ++connection->waitingFrames;
  ++size_;
}

bool ScReceiveQueue::PopFrame(ScReceivedFrame& frame) {
  if (turns_.empty()) return false;
  // Charges arrive after a frame was handed out, so an overspent turn is ended here, at the next
  // pop.
  if (turnLeft_ != 0 && (turnSends_ >= kMostSendsInATurn || turnTime_ >= kLongestTurn)) PassTurn();
  ScConnection& source = *turns_.front();
  if (turnLeft_ == 0) {
    // Fixed when the turn begins: 5 waiting frames give a turn of 5 even if more arrive meanwhile,
    // and 40 give 32.
    turnLeft_ = std::min(source.waiting.size(), kMostFramesInATurn);
    turnSends_ = 0;
    turnTime_ = {};
  }
  ScWaitingFrame& oldest = source.waiting.front();
  frame.sequence = oldest.sequence;
  frame.payload = std::move(oldest.payload);
  source.waiting.pop_front();
  --source.waitingFrames;
  --size_;
  if (--turnLeft_ != 0) {
    frame.connection = turns_.front();
    return true;
  }
  // The frame now shares ownership of the connection, which keeps `source` valid after the pop.
  frame.connection = std::move(turns_.front());
  turns_.pop_front();
  if (!source.waiting.empty()) turns_.push_back(frame.connection);
  return true;
}

// While a turn lasts its connection has frames left: as many as the turn has yet to take, or more.
void ScReceiveQueue::PassTurn() {
  turnLeft_ = 0;
  std::shared_ptr<ScConnection> source = std::move(turns_.front());
  turns_.pop_front();
  turns_.push_back(std::move(source));
}

size_t ScReceiveQueue::WaitingFrames(std::string_view connectionString) const {
  // A connection that is not in line has no frames waiting, so searching turns_ is enough.
  const auto connection = std::ranges::find(
      turns_, connectionString, [](const auto& waiting) -> const std::string& { return waiting->peer.name; });
  return connection == turns_.end() ? 0 : (*connection)->waitingFrames;
}

bool ScReceiveQueue::HasStatusEvent(std::string_view connectionString) const {
  return std::ranges::any_of(
      events_, [&](const QueuedEvent& queued) { return queued.event.connectionString == connectionString; });
}

void ScReceiveQueue::QueueStatusEvent(const std::shared_ptr<ScConnection>& connection, ScWebSocketStatus status,
                                      uint16_t closeCode) {
  events_.push_back({{nextSequence_++, connection->peer.name, status, closeCode}, connection});
}

bool ScReceiveQueue::PopStatusEvent(ScStatusEvent& event) {
  // With A's frame 4 and event 5 and B's event 6 waiting, B's event goes first; A's follows once
  // frame 4 is popped.
  const auto ready = std::ranges::find_if_not(events_, [this](const auto& queued) { return WaitsForFrames(queued); });
  if (ready == events_.end()) return false;
  event = std::move(ready->event);
  events_.erase(ready);
  return true;
}

// A frame that holds one event back holds the later events of its connection too, so they keep their order.
bool ScReceiveQueue::WaitsForFrames(const QueuedEvent& queued) const {
  const auto& waiting = queued.connection->waiting;
  // Numbers rise within a connection, so its oldest frame decides.
  return !waiting.empty() && waiting.front().sequence < queued.event.sequence;
}

void ScReceiveQueue::PurgeConnection(std::string_view connectionString) {
  // Comes before the erasure, or the next connection would inherit the rest of this turn.
  if (!turns_.empty() && turns_.front()->peer.name == connectionString) turnLeft_ = 0;
  std::erase_if(turns_, [&](const std::shared_ptr<ScConnection>& connection) {
    if (connection->peer.name != connectionString) return false;
    size_ -= connection->waiting.size();
    connection->waiting.clear();
    connection->waitingFrames = 0;
    return true;
  });
  std::erase_if(events_, [&](const QueuedEvent& queued) { return queued.event.connectionString == connectionString; });
}

void ScReceiveQueue::Clear() {
  // The connections may outlive this reset. Frames left in `waiting` would make PushFrame take
  // them for already in line, and they would get no more turns.
  for (const std::shared_ptr<ScConnection>& connection : turns_) {
    connection->waiting.clear();
    connection->waitingFrames = 0;
  }
  *this = {};
}
