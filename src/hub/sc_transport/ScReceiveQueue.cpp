#include "hub/sc_transport/ScReceiveQueue.h"

#include <algorithm>

#include "hub/sc_transport/ScConnection.h"

const std::string& ScReceivedFrame::ConnectionString() const { return connection->peer.name; }

const std::string& ScReceivedFrame::SourceUri() const { return connection->sourceUri; }

void ScReceiveQueue::PushFrame(const std::shared_ptr<ScConnection>& connection, std::vector<uint8_t> payload) {
  frames_.push_back({nextSequence_++, connection, std::move(payload)});
  ++connection->waitingFrames;
}

bool ScReceiveQueue::PopFrame(ScReceivedFrame& frame) {
  if (frames_.empty()) return false;
  frame = std::move(frames_.front());
  frames_.pop_front();
  --frame.connection->waitingFrames;
  return true;
}

size_t ScReceiveQueue::WaitingFrames(std::string_view connectionString) const {
  const auto frame = std::ranges::find(frames_, connectionString, &ScReceivedFrame::ConnectionString);
  return frame == frames_.end() ? 0 : frame->connection->waitingFrames;
}

void ScReceiveQueue::QueueStatusEvent(const std::shared_ptr<ScConnection>& connection, ScWebSocketStatus status,
                                      uint16_t closeCode) {
  events_.push_back({{nextSequence_++, connection->peer.name, status, closeCode}, connection});
}

bool ScReceiveQueue::PopStatusEvent(ScStatusEvent& event) {
  const auto ready = std::ranges::find_if_not(events_, [this](const auto& queued) { return WaitsForFrames(queued); });
  if (ready == events_.end()) return false;
  event = std::move(ready->event);
  events_.erase(ready);
  return true;
}

// A frame that holds one event back holds the later events of its connection too, so they keep their order.
bool ScReceiveQueue::WaitsForFrames(const QueuedEvent& queued) const {
  if (queued.connection->waitingFrames == 0) return false;
  for (const ScReceivedFrame& frame : frames_) {
    if (frame.sequence > queued.event.sequence) break;
    if (frame.connection == queued.connection) return true;
  }
  return false;
}

void ScReceiveQueue::PurgeConnection(std::string_view connectionString) {
  std::erase_if(frames_, [&](const ScReceivedFrame& frame) { return frame.ConnectionString() == connectionString; });
  std::erase_if(events_, [&](const QueuedEvent& queued) { return queued.event.connectionString == connectionString; });
}
