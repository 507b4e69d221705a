// socket -> receive queue -> stack -> transmit queue -> socket, with the limits that make a flooding or stuck peer
// pay with its own connection. Every relayed frame passes here: nothing on the way looks at other connections.

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/sc_transport/ScAudit.h"
#include "hub/sc_transport/ScTransport_Internal.h"
#include "platform/SentOctets.h"

namespace {

using Phase = ScConnection::Phase;

// Numbers of frames in the receive queue.
struct Watermark {
  size_t ofConnection;
  size_t inAll;
};

// Hundreds of busy devices keep more than a thousand frames in flight, and each pass takes in all that has arrived,
// so the mark for all connections lies well above that, and well below the limit at which a connection is closed.
constexpr Watermark kResumeReading{32, 1280};
constexpr Watermark kPauseReading{64, 2560};
constexpr Watermark kReceiveQueueFull{4160, 5120};  // Room for what was already read when the pause began.
// Reading stops only after a context is serviced, so a dozen flooders can fill the queue within one pass. Past its
// line for all connections a frame is still taken from a connection that holds fewer than an even share of that line
// among the open connections, and the connection is paused: a device that sends little is not closed for what others
// sent. Each holds at most its share past the line, so while the connections stay the queue holds at most twice the
// line; connections that join meanwhile lower the share but could raise that, so twice the line is a hard limit too.
constexpr size_t kMostReceivedFrames = 2 * kReceiveQueueFull.inAll;

constexpr size_t kTransmitBacklog = 32;
// A broadcast is one frame in and a copy out for every other device: the copies that one pass makes are bounded
// apart from the frames that it takes, so that the others' frames, the writes and the web port come between those of
// a storm. Relayed unicast frames, one copy each, seldom come near it between two writes.
constexpr size_t kMostSendsBetweenWrites = 4096;
constexpr std::chrono::microseconds kLongestWriting{2000};
constexpr size_t kWritesBetweenClockReads = 16;
// A pass reads as many frames as it then hands to the stack: enough spares for some thousand small ones.
constexpr size_t kSpareOctets = 256 * 1024;
constexpr int kMostReadAgainRounds = 8;  // Each takes one more record of every connection; the rest waits a pass.
// A device that reads more slowly than others send loses broadcasts, which BACnet does not confirm, and keeps its
// connection: once this many frames wait for it beyond what its socket holds, broadcasts for it are left out.
constexpr size_t kRoomForBroadcasts = 64;
// Its unicasts, answers among them, wait far longer. A device has few confirmed requests under way, each waiting for
// its answer, so only a sender that floods it fills this; past it unicasts are left out as well, as a router leaves
// out what it has no room for, and the sender's application layer tries again. Some 1.6 MB of the longest frames.
constexpr size_t kRoomForUnicasts = 256;
// A device that takes nothing at all of what waits for it is closed after this long: far longer than a controller is
// busy elsewhere or a lossy link backs off, and short against the memory that its queue and socket hold meanwhile.
constexpr std::chrono::seconds kLongestStall{60};
// A message longer than the hub takes is discarded and the connection kept; one longer than any BVLC-SC message can
// be (its lengths have 16 bits) is no message at all, and ends the connection, whatever its fragments.
constexpr size_t kLongestMessage = UINT16_MAX;

bool Reaches(Watermark mark, const ScConnection& connection, size_t inAll) {
  return connection.waitingFrames >= mark.ofConnection || inAll >= mark.inAll;
}

// Whether a frame overfills the receive queue: its connection holds too many, or the queue is full and the connection
// holds at least its share of it.
bool Overfills(const ScConnection& connection, size_t inAll, size_t openConnections) {
  if (connection.waitingFrames >= kReceiveQueueFull.ofConnection || inAll >= kMostReceivedFrames) return true;
  const size_t share = kReceiveQueueFull.inAll / std::max<size_t>(openConnections, 1);
  return inAll >= kReceiveQueueFull.inAll && connection.waitingFrames >= share;
}

}  // namespace

const ScTransport::ConnectionPtr* ScTransport::FindConnection(std::string_view connectionString) const {
  if (const ConnectionPtr* accepted = FindAcceptedConnection(connectionString)) return accepted;
  const auto hub = hubConnections_.find(connectionString);
  return hub != hubConnections_.end() && hub->second->connection->handle ? &hub->second->connection : nullptr;
}

// Its number finds it; the whole name must still match.
const ScTransport::ConnectionPtr* ScTransport::FindAcceptedConnection(std::string_view name) const {
  const size_t mark = name.rfind(kClientNumberMark);
  if (mark == std::string_view::npos) return nullptr;
  const std::string_view digits = name.substr(mark + kClientNumberMark.size());
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) return nullptr;
  const auto accepted = byClientNumber_.find(number);
  return accepted != byClientNumber_.end() && accepted->second->peer.name == name ? &accepted->second : nullptr;
}

int ScTransport::OnFrameReceived(const ConnectionPtr& connection, std::span<const uint8_t> fragment) {
  if (connection->phase != Phase::open) return kKeepConnection;
  if (!lws_frame_is_binary(connection->handle)) {
    Print(LogLevel::warning, stderr, "BACnet/SC: %s sent a non-binary frame - closing (1003)\n",
          connection->Label().c_str());
    return connection->CloseNow(CloseCode::unsupportedData, "binary only");
  }

  if ((connection->messageOctets += fragment.size()) > kLongestMessage) return CloseOnEndlessMessage(*connection);
  std::vector<uint8_t>& buffer = connection->receiveBuffer;
  if (buffer.capacity() == 0 && !spareBuffers_.empty()) {
    buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    spareOctets_ -= buffer.capacity();
  }
  if (!connection->discarding && buffer.size() + fragment.size() > ingressCeiling_) {
    connection->discarding = true;
    buffer.clear();
    ReportOversizedFrame(*connection);
  }
  if (!connection->discarding) buffer.insert(buffer.end(), fragment.begin(), fragment.end());

  if (!lws_is_final_fragment(connection->handle)) return kKeepConnection;
  connection->messageOctets = 0;
  if (std::exchange(connection->discarding, false) || QueueReceivedFrame(connection)) return kKeepConnection;
  return connection->CloseNow(CloseCode::policyViolation, "receive queue full");
}

// A device keeps its connection while it sends frames that are too long.
void ScTransport::ReportOversizedFrame(const ScConnection& connection) const {
  LogFromPeer(connection.LogSender(), LogLevel::warning,
              "BACnet/SC: discarding oversized frame (> %zu bytes) from %s - ingress ceiling "
              "(BACNET_INTERFACE_MAX_INPUT_BUFFER_LENGTH)",
              ingressCeiling_, connection.Label().c_str());
}

int ScTransport::CloseOnEndlessMessage(ScConnection& connection) const {
  LogFromPeer(connection.LogSender(), LogLevel::warning,
              "BACnet/SC: closing %s - it sent a message of more than %zu octets, longer than any BVLC-SC message "
              "(1009)",
              connection.Label().c_str(), kLongestMessage);
  connection.receiveBuffer.clear();
  return connection.CloseNow(CloseCode::messageTooBig, "message too long");
}

bool ScTransport::QueueReceivedFrame(const ConnectionPtr& connection) {
  std::vector<uint8_t> payload = std::exchange(connection->receiveBuffer, {});
  if (Overfills(*connection, received_.Size(), connections_.size() + hubConnections_.size())) {
    Log(LogLevel::warning,
        "SC receive queue full: %zu frames from %s (%zu in all) waiting for the stack - closing the connection "
        "(1008)",
        connection->waitingFrames, connection->Label().c_str(), received_.Size());
    return false;
  }

  ++stats_.framesReceived;
  stats_.octetsReceived += payload.size();
  connection->frameSeen = true;
  received_.PushFrame(connection, std::move(payload));

  if (!connection->paused && Reaches(kPauseReading, *connection, received_.Size())) {
    connection->paused = true;
    pendingPauses_.push_back(connection);
  }
  return true;
}

// Reading stops only here, outside the library's callbacks, so that it finishes with what it has already read.
void ScTransport::ApplyPendingPauses() {
  for (const ConnectionPtr& connection : pendingPauses_) {
    if (!connection->paused) continue;
    connection->AllowReading(false);
    paused_.push_back(connection);
    LogFromPeer(
        connection->LogSender(), LogLevel::info,
        "SC: %s sends faster than the hub handles - not reading it until its %zu waiting frames are handled (%zu "
        "waiting in all)",
        connection->dialled ? "the hub connection" : connection->Label().c_str(), connection->waitingFrames,
        received_.Size());
  }
  pendingPauses_.clear();
}

void ScTransport::ResumeReadFlowControl() {
  if (paused_.empty() || received_.Size() > kResumeReading.inAll) return;
  std::erase_if(paused_, [this](const ConnectionPtr& connection) {
    if (connection->paused && connection->waitingFrames > kResumeReading.ofConnection) return false;
    if (std::exchange(connection->paused, false)) {
      connection->AllowReading(true);
      NoteReadAhead(connection);
    }
    return true;
  });
}

// The listener's TLS reads ahead: one read takes in all the records that the socket holds, and the library takes one
// of them each time that poll finds the socket readable. Records that came together would wait for the peer's next.
void ScTransport::NoteReadAhead(const ConnectionPtr& connection) {
  if (connection->dialled || std::exchange(connection->toReadAgain, true)) return;
  toReadAgain_.push_back(connection);
}

// Called by OpenSSL for each record that it takes, also one that gives no receive event: a ping, or the header of a
// frame that the peer wrote apart from its payload.
void ScTransport::OnRecordRead(int writing, int, int contentType, const void*, size_t, ssl_st*, void* handle) {
  if (writing || contentType != SSL3_RT_HEADER) return;
  auto* connectionHandle = static_cast<lws*>(handle);
  auto* transport = static_cast<ScTransport*>(lws_context_user(lws_get_context(connectionHandle)));
  if (const auto found = transport->connections_.find(connectionHandle); found != transport->connections_.end()) {
    transport->NoteReadAhead(found->second);
  }
}

void ScTransport::ReadRecordsReadAhead() {
  for (int round = 0; round < kMostReadAgainRounds && !toReadAgain_.empty(); ++round) {
    for (const ConnectionPtr& connection : std::exchange(toReadAgain_, {})) {
      connection->toReadAgain = false;
      if (connection->phase != Phase::open || connection->paused) continue;
      if (SSL* tls = lws_get_ssl(connection->handle); tls && SSL_has_pending(tls)) {
        listener_->ReadAgain(lws_get_socket_fd(connection->handle));
      }
    }
  }
}

bool ScTransport::PopReceivedFrame(ScReceivedFrame& frame) {
  // The stack has handled the frame popped before: what it sent then is charged to that frame's turn.
  received_.ChargeSends(framesQueued_ - std::exchange(framesQueuedAtPop_, framesQueued_));
  if (!received_.PopFrame(frame)) return false;
  // Peeked only now, so that the audit trail names the very request that the stack answers next.
  ScConnection& source = *frame.connection;
  if (!source.dialled && !source.peer.accepted && PeekConnectRequest(source.peer, frame.payload)) peersChanged_ = true;
  ResumeReadFlowControl();
  return true;
}

// Each received frame would otherwise cost an allocation and a free.
void ScTransport::RecycleFrameBuffer(std::vector<uint8_t> buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() > ingressCeiling_ ||
      spareOctets_ + buffer.capacity() > kSpareOctets) {
    return;
  }
  spareOctets_ += buffer.capacity();
  buffer.clear();
  spareBuffers_.push_back(std::move(buffer));
}

bool ScTransport::SendFrame(std::string_view connectionString, std::span<const uint8_t> frame) {
  const ConnectionPtr* connection = FindConnection(connectionString);
  if (!connection) return false;
  const bool wasAccepted = (*connection)->peer.accepted;
  if (std::string refusal = LogAudit((*connection)->peer, frame, stats_); !refusal.empty()) {
    (*connection)->connectRefusal = std::move(refusal);
  }
  peersChanged_ = peersChanged_ || (*connection)->peer.accepted != wasAccepted;
  // An acknowledgement that cannot leave, as to a peer that closed right behind its request, acknowledged nothing.
  if (!EnqueueTransmit(*connection, frame)) return false;
  if (IsDisconnectAck(frame)) (*connection)->disconnectAcknowledged = true;
  return true;
}

bool ScTransport::IsEnding(std::string_view connectionString) const {
  const ConnectionPtr* connection = FindConnection(connectionString);
  if (!connection) return received_.HasStatusEvent(connectionString);
  const ScConnection::Phase phase = (*connection)->phase;
  return (*connection)->closeRequest || phase == ScConnection::Phase::closing || phase == ScConnection::Phase::closed;
}

// A frame left out is taken all the same: the stack would report each one that it could not send.
bool ScTransport::EnqueueTransmit(const ConnectionPtr& connection, std::span<const uint8_t> frame) {
  ScTransmitQueue& queue = connection->transmitQueue;
  // The room is for a peer that reads slowly, not for one that is sent much in one tick.
  if (queue.Frames() >= kRoomForBroadcasts) WriteWaitingFrames(*connection);
  if (connection->closeRequest || connection->phase == Phase::closing) return false;

  if (queue.Frames() >= kRoomForBroadcasts) {
    const bool broadcast = IsBroadcast(frame);
    if (broadcast || queue.Frames() >= kRoomForUnicasts) {
      LeaveOut(connection, frame, broadcast);
      return true;
    }
  }

  if (queue.Frames() == 0) toWrite_.push_back(connection);
  queue.Append(frame, connection->dialled);
  ++framesQueued_;
  if (queue.Frames() >= kTransmitBacklog || ++sentSinceWrite_ >= kMostSendsBetweenWrites) transmitBacklog_ = true;
  return true;
}

// A socket nearly always has room, so it is written without first asking for a writeable callback: that would cost
// each frame several system calls and a turn of the event loop. A write costs a system call whatever it holds, so
// after a broadcast every device's costs one: the writes of one call are bounded in time, and those left over go
// first in the next, before anything more is sent.
void ScTransport::WriteQueuedFrames() {
  sentSinceWrite_ = 0;
  transmitBacklog_ = false;
  if (toWrite_.empty()) return;
  const auto end = clock_() + kLongestWriting;
  size_t written = 0;
  for (; written < toWrite_.size(); ++written) {
    if (written != 0 && written % kWritesBetweenClockReads == 0 && clock_() >= end) break;
    WriteWaitingFrames(*toWrite_[written]);
  }
  toWrite_.erase(toWrite_.begin(), toWrite_.begin() + static_cast<std::ptrdiff_t>(written));
  transmitBacklog_ = !toWrite_.empty();
}

void ScTransport::WriteWaitingFrames(ScConnection& connection) {
  ScTransmitQueue& queue = connection.transmitQueue;
  if (connection.phase != Phase::open || queue.Frames() == 0) return;
  // The library keeps what the socket did not take of the last write, and calls back once that has left. Asked once:
  // each frame sent to a device that reads slowly comes here, and asking again would cost a turn through the poll.
  if (lws_partial_buffered(connection.handle)) {
    if (!std::exchange(connection.writeableAsked, true)) lws_callback_on_writable(connection.handle);
    return;
  }

  // The frames have their headers already, and LWS_WRITE_HTTP is the kind of write that adds none.
  const std::span<uint8_t> octets = queue.WireOctets();
  const int written = lws_write(connection.handle, octets.data(), octets.size(), LWS_WRITE_HTTP);
  if (written < static_cast<int>(octets.size())) {
    Print(LogLevel::warning, stderr, "BACnet/SC: short/failed write to %s (%d of %zu bytes) - closing\n",
          connection.Label().c_str(), written, octets.size());
    connection.Drop("a write to it failed");
  } else {
    stats_.framesSent += queue.Frames();
    stats_.octetsSent += queue.PayloadOctets();
  }
  queue.Clear();
}

void ScTransport::OnWriteable(const ConnectionPtr& connection) {
  connection->writeableAsked = false;
  if (connection->phase != Phase::open) return;
  const auto& request = connection->closeRequest;
  if (request && (request->code == CloseCode::policyViolation || connection->transmitQueue.Frames() == 0)) {
    toClose_.push_back(connection);
    return;
  }
  WriteWaitingFrames(*connection);
  if (request) lws_callback_on_writable(connection->handle);
}

// Counted here, and named by a line at most once a minute for each kind, off the relay path.
void ScTransport::LeaveOut(const ConnectionPtr& connection, std::span<const uint8_t> frame, bool broadcast) {
  ++(broadcast ? connection->peer.broadcastsDropped : connection->peer.unicastsDropped);
  ++(broadcast ? stats_.broadcastsDropped : stats_.unicastsDropped);
  ScLeftOut& leftOut = connection->leftOut[broadcast ? 0 : 1];
  ++leftOut.sinceReport;
  leftOut.lastFrom = OriginatingVmac(frame);
  leftOutSinceLook_ = true;
  if (!std::exchange(connection->leftOutReported, true)) leftOutFor_.push_back(connection);
}

// Once a second: closes the connections that take nothing, and reports what was left out for the slow ones.
void ScTransport::LookAtSlowReaders() {
  const auto now = clock_();
  if (!slowReaderLook_.Allow(now)) return;
  for (const auto& [handle, connection] : connections_) CloseIfStalled(*connection, now);
  for (const auto& [uri, hub] : hubConnections_) {
    if (hub->connection) CloseIfStalled(*hub->connection, now);
  }
  // The operators' list shows what each device lost.
  if (std::exchange(leftOutSinceLook_, false)) peersChanged_ = true;
  ReportLeftOut(now);
}

// Progress is what the peer acknowledges, however little. TCP opens a closed window again once the peer has read about
// a segment's worth (some 1.4 KB on Ethernet, 64 KB on loopback), so a device that reads a few frames a minute keeps
// its connection.
void ScTransport::CloseIfStalled(ScConnection& connection, std::chrono::steady_clock::time_point now) {
  if (!connection.HasUnwrittenFrames() || connection.closeRequest) {
    connection.lastTook = now;
    return;
  }
  const std::optional<uint64_t> taken = OctetsAcknowledged(lws_get_socket_fd(connection.handle));
  if (!taken || std::exchange(connection.octetsTaken, *taken) != *taken) {
    connection.lastTook = now;
    return;
  }
  if (now - connection.lastTook < kLongestStall) return;
  ++stats_.transmitQueueOverflows;
  Log(LogLevel::warning,
      "SC: %s has taken nothing of what waits for it for %lld s (%zu frames queued) - closing the connection (1008)",
      connection.Label().c_str(), static_cast<long long>(kLongestStall.count()), connection.transmitQueue.Frames());
  connection.transmitQueue.Clear();
  connection.RequestClose(CloseCode::policyViolation, "transmit queue full");
}

// One line for each kind, about the device that lost the most of it since the last line, with the sum for all.
void ScTransport::ReportLeftOut(std::chrono::steady_clock::time_point now) {
  constexpr const char* kKinds[] = {"broadcasts", "unicasts"};
  for (size_t kind = 0; kind < leftOutReport_.size(); ++kind) {
    uint64_t inAll = 0;
    size_t devices = 0;
    const ScConnection* most = nullptr;
    for (const ConnectionPtr& connection : leftOutFor_) {
      const uint64_t count = connection->leftOut[kind].sinceReport;
      if (count == 0) continue;
      inAll += count;
      ++devices;
      if (!most || count > most->leftOut[kind].sinceReport) most = connection.get();
    }
    if (!most || !leftOutReport_[kind].Allow(now)) continue;
    // A device's label has its address; a hub connection's has its URI.
    const std::string vmac = most->peer.vmac.empty() ? "" : " (VMAC " + most->peer.vmac + ")";
    Log(LogLevel::warning,
        "SC: %s%s%s reads more slowly than it is sent: %llu %s for it were left out, the last from %s (%llu for %zu "
        "device(s) in all since the last such line)",
        most->Label().c_str(), most->dialled ? ", another hub," : "", vmac.c_str(),
        static_cast<unsigned long long>(most->leftOut[kind].sinceReport), kKinds[kind],
        SenderText(most->leftOut[kind].lastFrom).c_str(), static_cast<unsigned long long>(inAll), devices);
    for (const ConnectionPtr& connection : leftOutFor_) connection->leftOut[kind].sinceReport = 0;
  }
  std::erase_if(leftOutFor_, [](const ConnectionPtr& connection) {
    const bool reported = connection->leftOut[0].sinceReport == 0 && connection->leftOut[1].sinceReport == 0;
    if (reported) connection->leftOutReported = false;
    return reported;
  });
}

std::string ScTransport::SenderText(const std::optional<std::array<uint8_t, 6>>& vmac) const {
  if (!vmac) return "this hub";
  const std::string text = VmacText(*vmac);
  for (const auto& [handle, connection] : connections_) {
    if (connection->peer.vmac == text) return Format("%s (VMAC %s)", connection->Label().c_str(), text.c_str());
  }
  return "VMAC " + text;
}
