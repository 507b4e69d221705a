#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

#include <algorithm>

#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {
namespace {

using Key = SentConfirmedRequestKey;
using InsertResult = BACnetStackSentConfirmedRequests::InsertResult;

bool MatchesByAddress(const Key& left, const Key& right) {
  return left.invokeId == right.invokeId && left.peer.HasSameAddress(right.peer);
}

}  // namespace

InsertResult BACnetStackSentConfirmedRequests::InsertRequest(const Key& key, Octets frame, Timing timing, Instant now,
                                                             uint32_t networkPortInstance) {
  if (key.peer.IsEmpty() || frame.empty()) {
    Log().Error(key.peer.IsEmpty() ? "Connection string does not exist" : "Message does not exist");
    return InsertResult::incomplete;
  }
  const size_t outstanding = std::ranges::count(
      requests_, key.peer, [](const auto& entry) -> auto& { return entry.first.peer; });
  if (outstanding >= kMaxRequestsPerPeer) {
    Log().Error(
        "refusing to insert a sent confirmed request: peer already has %zu outstanding requests "
        "(STACK_OPTION_MAX_SENT_CONFIRMED_REQUESTS_PER_PEER=%zu)",
        outstanding, kMaxRequestsPerPeer);
    return InsertResult::peerLimit;
  }
  if (requests_.contains(key)) {
    Log().Error("refusing to insert a sent confirmed request: duplicate (invoke-id, destination) key");
    return InsertResult::duplicate;
  }

  Request request;
  request.networkPortInstance = networkPortInstance;
  request.deadline = {now, timing.timeoutMilliseconds};
  request.timeoutMilliseconds = timing.timeoutMilliseconds;
  request.retryLimit = request.retriesLeft = timing.retries;
  const bool stored = TryAllocate([&] {
    request.frame.assign(frame.begin(), frame.end());
    requests_.emplace(key, std::move(request));
  });
  if (stored) return InsertResult::recorded;
  Log().Error("Not enough memory to create new(std::nothrow) SentConfirmedRequestValue");
  return InsertResult::outOfMemory;
}

bool BACnetStackSentConfirmedRequests::CompleteRequest(const Key& key, bool acknowledged) {
  // Out of the table first: the owner may send its next request at once.
  const auto node = requests_.extract(key);
  if (!node) return false;
  const Request& request = node.mapped();
  if (request.ownerId != 0 && hooks_.completed) {
    hooks_.completed(request.ownerId,
                     acknowledged || request.datatypeRefused ? Reliability::noFaultDetected : request.result);
  }
  return true;
}

bool BACnetStackSentConfirmedRequests::RemoveRequest(const Key& key) {
  const auto entry = FindByAddress(key);
  if (entry == requests_.end()) return false;
  requests_.erase(entry);
  return true;
}

SentConfirmedRequestValue* BACnetStackSentConfirmedRequests::FindRequest(const Key& key) {
  const auto entry = requests_.find(key);
  return entry == requests_.end() ? nullptr : &entry->second;
}

BACnetStackSentConfirmedRequests::Requests::iterator BACnetStackSentConfirmedRequests::FindByAddress(const Key& key) {
  return std::ranges::find_if(requests_, [&](const auto& entry) { return MatchesByAddress(entry.first, key); });
}

std::optional<Key> BACnetStackSentConfirmedRequests::FindRequestToScVmac(uint8_t invokeId, Octets vmac,
                                                                         Octets connectionString) const {
  if (vmac.size() != kScVmacLength) return std::nullopt;
  std::optional<Key> first;
  for (auto entry = requests_.lower_bound({invokeId, {}}); entry != requests_.end(); ++entry) {
    const auto& [key, request] = *entry;
    if (key.invokeId != invokeId) break;
    if (key.peer.GetDataLinkType() != DataLinkType::sc || key.peer.GetNetworkNumber() != kLocalNetwork ||
        !std::ranges::equal(key.peer.GetAddress(), vmac)) {
      continue;
    }
    if (std::ranges::equal(key.peer.GetConnectionString(), connectionString) ||
        (request.reroute && request.reroute->connection == connectionString)) {
      return key;
    }
    if (!first) first = key;
  }
  return first;
}

bool BACnetStackSentConfirmedRequests::AdoptRelayedAnswer(const Key& answer) {
  const BACnetStackNetworkKey& peer = answer.peer;
  if (peer.GetReportedConnectionString().empty() || !IsNetworkNumber(peer.GetNetworkNumber()) ||
      peer.GetAddress().empty()) {
    return false;
  }
  const Key broadcast{answer.invokeId, peer.Via({})};
  Request* request = FindRequest(broadcast);
  if (!request) return false;
  if (requests_.contains(answer)) {
    return Log().Error(
        "#2526: invokeId=[%u] is outstanding both as a broadcast request and to the router; the answer is matched to "
        "the router's",
        answer.invokeId);
  }
  if (request->segmentedPacket) request->segmentedPacket->TurnBroadcastIntoUnicast();
  if (request->firstSegment) request->firstSegment->TurnBroadcastIntoUnicast();
  for (const auto& [number, segment] : request->window.segments) segment->TurnBroadcastIntoUnicast();
  Rekey(broadcast, answer);
  return true;
}

// The record stays where it is in memory.
void BACnetStackSentConfirmedRequests::Rekey(const Key& from, const Key& to) {
  auto node = requests_.extract(from);
  node.key() = to;
  requests_.insert(std::move(node));
}

bool BACnetStackSentConfirmedRequests::SetDeviceInstance(const Key& key, uint32_t deviceInstance) {
  Request* request = FindRequest(key);
  if (request) request->deviceInstance = deviceInstance;
  return request;
}

void BACnetStackSentConfirmedRequests::RenumberDevice(uint32_t oldInstance, uint32_t newInstance) {
  for (auto& [key, request] : requests_) {
    if (request.deviceInstance == oldInstance) request.deviceInstance = newInstance;
  }
}

bool BACnetStackSentConfirmedRequests::SetRerouteAddress(const Key& key, Octets connection, Octets vmac) {
  Request* request = FindRequest(key);
  if (!request) return false;
  request->reroute.reset();
  if (connection.empty()) return true;
  Request::Reroute reroute;
  if (!reroute.connection.Assign(connection) || !reroute.vmac.Assign(vmac)) return false;
  request->reroute = reroute;
  return true;
}

// Owners

bool BACnetStackSentConfirmedRequests::TrackRequest(const Key& key, uint32_t ownerId, bool datatypeRefusalsSucceed) {
  auto entry = FindByAddress(key);
  if (entry == requests_.end()) {
    entry = FindByAddress({key.invokeId, key.peer.Via(BACnetNetworkParameters::GetInternalPeerAddress())});
  }
  if (entry == requests_.end()) return false;
  Request& request = entry->second;
  request.ownerId = ownerId;
  request.datatypeRefusalsSucceed = datatypeRefusalsSucceed;
  request.datatypeRefused = false;
  request.result = Reliability::communicationFailure;
  return true;
}

void BACnetStackSentConfirmedRequests::SetResult(const Key& key, Reliability result) {
  if (Request* request = FindRequest(key)) request->result = result;
}

void BACnetStackSentConfirmedRequests::MarkDatatypeRefused(const Key& key) {
  if (Request* request = FindRequest(key)) request->datatypeRefused = request->datatypeRefusalsSucceed;
}

Reliability BACnetStackSentConfirmedRequests::ErrorToResult(ErrorClass errorClass, ErrorCode code) {
  if (errorClass == ErrorClass::communication) return Reliability::communicationFailure;
  switch (code) {
    case ErrorCode::invalidDataType:
    case ErrorCode::unknownObject:
    case ErrorCode::unknownProperty:
    case ErrorCode::writeAccessDenied:
    case ErrorCode::invalidArrayIndex:
    case ErrorCode::propertyIsNotAnArray:
      return Reliability::configurationError;
    default:
      return Reliability::processError;
  }
}

bool BACnetStackSentConfirmedRequests::MarkInternal(const Key& key) {
  const auto entry = FindByAddress(key);
  if (entry == requests_.end()) return false;
  entry->second.internal = true;
  return true;
}

std::optional<Key> BACnetStackSentConfirmedRequests::TakeInternalTimeout() {
  if (internalTimeouts_.empty()) return std::nullopt;
  const Key oldest = internalTimeouts_.front();
  internalTimeouts_.pop_front();
  return oldest;
}

bool BACnetStackSentConfirmedRequests::DropInternalTimeout(const Key& key) {
  const auto entry =
      std::ranges::find_if(internalTimeouts_, [&](const Key& queued) { return MatchesByAddress(queued, key); });
  if (entry == internalTimeouts_.end()) return false;
  internalTimeouts_.erase(entry);
  return true;
}

// Segments

bool BACnetStackSentConfirmedRequests::StartSegmentedRequest(const Key& key, std::unique_ptr<BACnetPacket> packet,
                                                             SegmentWindow window, uint8_t proposedWindowSize,
                                                             uint32_t segmentTimeoutMilliseconds, Instant now) {
  Request* request = FindRequest(key);
  if (!request) return false;
  const auto first = window.segments.find(0);
  request->firstSegment = first == window.segments.end() ? nullptr : first->second;
  request->state = Request::State::segmentedRequest;
  request->segmentedPacket = std::move(packet);
  request->proposedWindowSize = proposedWindowSize;
  request->segmentTimeoutMilliseconds = segmentTimeoutMilliseconds;
  return AdvanceSegmentWindow(key, std::move(window), now);
}

bool BACnetStackSentConfirmedRequests::AdvanceSegmentWindow(const Key& key, SegmentWindow window, Instant now) {
  Request* request = FindRequest(key);
  if (!request) return false;
  request->window = std::move(window);
  request->sendFailures = 0;
  return RestartSegmentTimer(key, now);
}

bool BACnetStackSentConfirmedRequests::RestartSegmentTimer(const Key& key, Instant now) {
  Request* request = FindRequest(key);
  if (request) request->segmentDeadline = {now, request->segmentTimeoutMilliseconds};
  return request;
}

bool BACnetStackSentConfirmedRequests::FinishSegmentedRequest(const Key& key, Instant now) {
  Request* request = FindRequest(key);
  if (!request) return false;
  if (request->state == Request::State::segmentedRequest) request->state = Request::State::awaitConfirmation;
  request->sendFailures = 0;
  request->deadline = {now, request->timeoutMilliseconds};
  return true;
}

bool BACnetStackSentConfirmedRequests::AwaitSegmentedAnswer(const Key& key, Instant now, uint32_t timeoutMilliseconds) {
  Request* request = FindRequest(key);
  if (!request) return false;
  request->state = Request::State::segmentedConfirmation;
  request->timeoutMilliseconds = timeoutMilliseconds;
  request->deadline = {now, timeoutMilliseconds};
  return true;
}

}  // namespace QVRBACnetStack
