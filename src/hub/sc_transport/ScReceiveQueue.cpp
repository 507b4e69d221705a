#include "hub/sc_transport/ScReceiveQueue.h"

#include <algorithm>

#include "hub/sc_transport/ScConnection.h"

const std::string& ScReceivedFrame::ConnectionString() const { return connection->peer.name; }

const std::string& ScReceivedFrame::SourceUri() const { return connection->sourceUri; }

void ScReceiveQueue::PushFrame(const std::shared_ptr<ScConnection>& connection, std::vector<uint8_t> payload) {
  Lane& lane = lanes_[connection.get()];
  if (lane.frames.empty()) {
    lane.connection = connection;
    turns_.push_back(connection.get());
  }
  lane.frames.push_back({nextSequence_++, std::move(payload)});
  ++connection->waitingFrames;
  ++size_;
}

bool ScReceiveQueue::PopFrame(ScReceivedFrame& frame) {
  if (turns_.empty()) return false;
  const ScConnection* next = turns_.front();
  turns_.pop_front();
  const auto lane = lanes_.find(next);
  WaitingFrame& oldest = lane->second.frames.front();
  frame.sequence = oldest.sequence;
  frame.payload = std::move(oldest.payload);
  frame.connection = lane->second.connection;
  lane->second.frames.pop_front();
  --frame.connection->waitingFrames;
  --size_;
  if (lane->second.frames.empty()) {
    lanes_.erase(lane);
  } else {
    turns_.push_back(next);
  }
  return true;
}

size_t ScReceiveQueue::WaitingFrames(std::string_view connectionString) const {
  for (const auto& [key, lane] : lanes_) {
    if (lane.connection->peer.name == connectionString) return lane.connection->waitingFrames;
  }
  return 0;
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
  const auto lane = lanes_.find(queued.connection.get());
  return lane != lanes_.end() && lane->second.frames.front().sequence < queued.event.sequence;
}

void ScReceiveQueue::PurgeConnection(std::string_view connectionString) {
  std::erase_if(lanes_, [&](const auto& entry) {
    ScConnection& connection = *entry.second.connection;
    if (connection.peer.name != connectionString) return false;
    size_ -= entry.second.frames.size();
    connection.waitingFrames = 0;
    std::erase(turns_, entry.first);
    return true;
  });
  std::erase_if(events_, [&](const QueuedEvent& queued) { return queued.event.connectionString == connectionString; });
}
