/*
 * Works off the time-outs of sent confirmed requests, at most one for each call of Loop. Loop
 * looks for an expired entry behind the one it handled last and asks MayRetry whether another
 * attempt is allowed. It then ends the request or sends it again: as a whole frame, as a segmented
 * transfer from the start, or as the current segment window. Retries and send failures in a row
 * are counted apart, and either count can end the request.
 */
#include <array>

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
namespace {

using State = SentConfirmedRequestValue::State;

constexpr size_t kMaxReroutedFrameLength = 5721;

// The checks, the retry and the window's retransmission are steps of the pass.
using Looping = ReportsAs<"QVRBACnetStack::BACnetStackSentConfirmedRequests::Loop">;

// Encodes a segment for sending.
class SegmentFrame {
 public:
  // A length of 0 marks failure, so IsEncoded must be checked before Get, whose view lasts only as
  // long as this object.
  explicit SegmentFrame(const BACnetPacket& segment) {
    BACnetStackErrorContainer error;
    length_ = segment.Encode(octets_, error);
  }
  bool IsEncoded() const { return length_ != 0; }
  Octets Get() const { return {octets_.data(), length_}; }

 private:
  std::array<uint8_t, BACnetPacket::kMaxFrameLength> octets_;
  size_t length_;
};

void CountSendFailure(SentConfirmedRequestValue& request) {
  // Stops at 65535: wrapping to 0 would look to MayRetry like a request without failures.
  if (request.sendFailures < UINT16_MAX) ++request.sendFailures;
}

// Only a retry that went out is spent.
bool CountRetry(SentConfirmedRequestValue& request, bool sent) {
  if (sent) {
    --request.retriesLeft;
    request.sendFailures = 0;
  } else {
    CountSendFailure(request);
  }
  return sent;
}

std::shared_ptr<BACnetPacket> GetFirstSegment(SentConfirmedRequestValue& request) {
  BACnetPacket& whole = *request.segmentedPacket;
  if (!request.firstSegment) {
    TryAllocate(
        [&] { request.firstSegment = whole.CreateSegment(0, whole.GetMaxApduLength(), request.proposedWindowSize); });
  }
  return request.firstSegment;
}

}  // namespace

bool BACnetStackSentConfirmedRequests::Loop(const BACnetStackCallbacks& callbacks) {
  if (!CanRun(callbacks) || requests_.empty()) return false;
  const Instant now = Instant::Now(callbacks);
  // upper_bound needs no entry under the old key, which may since have been removed or rekeyed.
  // Going on behind it gives other expired requests their turn before one that keeps failing.
  auto entry = lastExpired_ ? requests_.upper_bound(*lastExpired_) : requests_.end();
  if (entry == requests_.end()) entry = requests_.begin();
  // If nothing behind the old key has expired, this pass ends without wrapping round, and the
  // cleared key makes the next one start at the first entry.
  lastExpired_.reset();
  while (entry != requests_.end() && !IsExpired(entry->second, now)) ++entry;
  if (entry == requests_.end()) return false;

  // A copy, because ending or rerouting the request can take its map entry away while the key is
  // still in use.
  const Key key = entry->first;
  Request& request = entry->second;
  lastExpired_ = key;
  if (!MayRetry(request)) {
    EndWithoutAnswer(key, request, callbacks);
    return true;
  }
  // The state is tested first: segmentedPacket is also set while segments are still going out, and
  // means a restart only after that.
  if (request.state == State::segmentedRequest) return RetransmitWindow(key, request, now, callbacks);
  if (request.segmentedPacket) return RestartSegmentedTransfer(key, request, now, callbacks);
  return ResendFrame(key, request, now, callbacks);
}

bool BACnetStackSentConfirmedRequests::CanRun(const BACnetStackCallbacks& callbacks) {
  if (!callbacks.CallbackSendMessageForPort && !(hooks_.canTransmit && hooks_.canTransmit())) {
    return ReportMissingCallback("CallbackSendMessageForPort does not exist", Looping());
  }
  if (!callbacks.CallbackGetSystemTime) return ReportMissingCallback("CallbackGetSystemTime does not exist", Looping());
  return true;
}

bool BACnetStackSentConfirmedRequests::ReportMissingCallback(const char* text, const LogSite& site) {
  if (!std::exchange(missingCallbackReported_, true)) site.Error("%s", text);
  return false;
}

bool BACnetStackSentConfirmedRequests::IsExpired(Request& request, Instant now) {
  // A segment's deadline must be passed, the others only reached: in whole seconds, a deadline of
  // 11 has run out at 11 for a request, but at 12 for a segment.
  if (request.state == State::segmentedRequest) return request.segmentDeadline.IsPassed(now);
  if (request.state == State::awaitConfirmation && request.ownerId != 0) {
    // When the host's clock steps back, an owner does not wait for it to catch up.
    const Deadline latest(now, request.timeoutMilliseconds);
    // With a timeout of 3000 ms and now at 100 s, a deadline left at 500 s is pulled in to 103 s.
    if (latest.GetSeconds() < request.deadline.GetSeconds()) request.deadline = latest;
  }
  return request.deadline.IsReached(now);
}

bool BACnetStackSentConfirmedRequests::MayRetry(const Request& request) const {
  if (request.state == State::segmentedConfirmation) return false;
  const bool spent = request.state == State::segmentedRequest ? request.window.retries >= request.retryLimit
                                                              : request.retriesLeft == 0;
  // With a retry limit of 3, the fourth send failure in a row ends the request, though those
  // failures spent no retry.
  if (spent || request.sendFailures > request.retryLimit) return false;
  return !hooks_.mayInitiate || !request.deviceInstance || hooks_.mayInitiate(*request.deviceInstance);
}

void BACnetStackSentConfirmedRequests::EndWithoutAnswer(const Key& key, const Request& request,
                                                        const BACnetStackCallbacks& callbacks) {
  // Read before CompleteRequest, after which the reference to the request can no longer be relied
  // on.
  const bool internal = request.internal;
  const State state = request.state;
  const PeerFields peer{key.peer.GetReportedConnectionString(), request.networkPortInstance,
                        key.peer.GetNetworkNumber(), key.peer.GetAddress()};
  // The procedure that sent an internal request waits for its time-out: one that memory cannot queue leaves the
  // request in the table, and a later pass ends it again.
  if (internal && !TryAllocate([&] { internalTimeouts_.push_back(key); })) {
    Looping().Error("Out of memory");
    return;
  }
  CompleteRequest(key, /*acknowledged=*/false);

  if (internal) return;
  if (state == State::awaitConfirmation) {
    if (callbacks.HookTimeout) callbacks.HookTimeout(key.invokeId, peer);
  } else if (callbacks.HookAbort) {
    callbacks.HookAbort(key.invokeId, /*fromServer=*/false, AbortReason::tsmTimeout, peer);
  }
}

bool BACnetStackSentConfirmedRequests::ResendFrame(const Key& key, Request& request, Instant now,
                                                   const BACnetStackCallbacks& callbacks) {
  bool sent = false;
  // An empty optional falls through to the usual way. A false one means that the other way was
  // tried and failed, and that counts as this attempt.
  if (const std::optional<bool> rerouted = ResendRerouted(key, request, callbacks)) {
    sent = *rerouted;
  } else if (BACnetNetworkParameters::IsInternalPeerAddress(key.peer.GetConnectionString())) {
    sent = hooks_.deliverInternally && hooks_.deliverInternally(request.frame);
  } else {
    sent = SendRouted(request.frame, key.peer.GetReportedConnectionString(), request.networkPortInstance, callbacks);
  }
  if (!sent) Looping().Error("Failed to send a retry attempt");
  // Restarts after a failed send too, which spaces the attempts by the timeout instead of
  // repeating them on every pass.
  request.deadline = {now, request.timeoutMilliseconds};
  return CountRetry(request, sent);
}

// Whether the retry went out by the other way; nothing when it keeps to its own.
std::optional<bool> BACnetStackSentConfirmedRequests::ResendRerouted(const Key& key, Request& request,
                                                                     const BACnetStackCallbacks& callbacks) {
  if (!request.reroute || !hooks_.reroute) return std::nullopt;
  const Octets connection = request.reroute->connection.Get();
  // A request with the same invoke ID may already stand under the other connection, and rekeying
  // would collide with it.
  if (requests_.contains({key.invokeId, key.peer.Via(connection)})) return std::nullopt;

  std::array<uint8_t, kMaxReroutedFrameLength> room{};
  const size_t length = hooks_.reroute(key.peer.GetConnectionString(), *request.reroute, request.frame, room);
  if (length == 0) return std::nullopt;
  const Octets frame(room.data(), length);
  // The connection points into request.reroute, which the rekeying clears, so the send comes
  // first. The rekeying follows even a failed send, and later retries then use the new way.
  const bool sent = SendRouted(frame, connection, request.networkPortInstance, callbacks);
  RekeyReroutedRequest(key, request, frame);
  return sent;
}

void BACnetStackSentConfirmedRequests::RekeyReroutedRequest(const Key& key, Request& request, Octets frame) {
  // The frame is replaced before the key: when memory runs out, key, frame and reroute stay as
  // they were, and a later retry can try the other way again.
  if (!TryAllocate([&] { request.frame = std::vector(frame.begin(), frame.end()); })) {
    Log().Error("#4313: out of memory keeping the re-routed retry; the request stays under the direct connection");
    return;
  }
  // Rekey must keep the Request object where it is, for the reference is written to here and again
  // by ResendFrame.
  Rekey(key, {key.invokeId, key.peer.Via(request.reroute->connection.Get())});
  request.reroute.reset();
}

// Every segment was acknowledged, but no answer came: the request starts over.
bool BACnetStackSentConfirmedRequests::RestartSegmentedTransfer(const Key& key, Request& request, Instant now,
                                                                const BACnetStackCallbacks& callbacks) {
  // State, window and timer are set before the segment is built. Should that fail, later passes go
  // to RetransmitWindow, which finds no segments and counts failures until MayRetry ends the
  // request.
  request.state = State::segmentedRequest;
  request.window = {};
  request.segmentDeadline = {now, request.segmentTimeoutMilliseconds};

  std::shared_ptr<BACnetPacket> segment = GetFirstSegment(request);
  if (!segment)
    return CountRetry(request, Looping().Error("TimeoutSegmented: failed to rebuild the first segment for retry"));
  const SegmentFrame frame(*segment);
  if (!frame.IsEncoded()) {
    return CountRetry(request, Looping().Error("TimeoutSegmented: failed to encode the first segment for retry"));
  }
  const bool sent =
      SendRouted(frame.Get(), key.peer.GetReportedConnectionString(), request.networkPortInstance, callbacks);
  if (!sent) Looping().Error("TimeoutSegmented: failed to send the first segment retry attempt");

  const BACnetConfirmedRequestPDU* pdu = segment->GetConfirmedRequestPDU();
  request.window.holdsFinalSegment = pdu && !pdu->IsMoreFollows();
  TryAllocate([&] { request.window.segments.emplace(0, std::move(segment)); });
  return CountRetry(request, sent);
}

bool BACnetStackSentConfirmedRequests::RetransmitWindow(const Key& key, Request& request, Instant now,
                                                        const BACnetStackCallbacks& callbacks) {
  request.segmentDeadline = {now, request.segmentTimeoutMilliseconds};
  if (request.window.segments.empty()) {
    CountSendFailure(request);
    return Looping().Error("No segment to retransmit in the current window");
  }

  bool allEncoded = true;
  bool allSent = true;
  for (const auto& [number, segment] : request.window.segments) {
    const SegmentFrame frame(*segment);
    if (!frame.IsEncoded()) {
      allEncoded = Looping().Error("Failed to re-encode a segment for retry, sequenceNumber=[%u]", number);
    } else if (!SendRouted(frame.Get(), key.peer.GetReportedConnectionString(), request.networkPortInstance,
                           callbacks)) {
      allSent = Looping().Error("Failed to send a segment retry attempt, sequenceNumber=[%u]", number);
    }
  }

  // A failed send costs no window retry and counts in sendFailures. A segment that cannot be
  // encoded does cost one, so such a window ends at the retry limit.
  if (allEncoded && !allSent) {
    CountSendFailure(request);
    return false;
  }
  ++request.window.retries;
  if (allEncoded) request.sendFailures = 0;
  return allEncoded;
}

// Without a connection the frame is broadcast. True when all of it went out.
bool BACnetStackSentConfirmedRequests::SendRouted(Octets frame, Octets connection, uint32_t networkPort,
                                                  const BACnetStackCallbacks& callbacks) {
  const bool broadcast = connection.empty();
  if (hooks_.transmit) {
    // Only an empty answer passes the frame on to the host's callback. A count other than the
    // frame's size is a failed send.
    if (const auto sent = hooks_.transmit(frame, connection, networkPort, broadcast)) return *sent == frame.size();
  }
  if (!callbacks.CallbackSendMessageForPort) return ReportMissingCallback("CallbackSendMessageForPort does not exist");
  return callbacks.CallbackSendMessageForPort(frame, connection, networkPort, broadcast) == frame.size();
}

}  // namespace QVRBACnetStack
