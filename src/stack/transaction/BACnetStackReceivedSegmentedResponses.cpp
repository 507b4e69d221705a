#include "stack/transaction/BACnetStackReceivedSegmentedResponses.h"

#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

using Result = BACnetStackReceivedSegmentedResponses::Result;

namespace {

// Starting and continuing a reassembly are steps of taking a segment in.
using Processing = ReportsAs<"QVRBACnetStack::BACnetStackReceivedSegmentedResponses::ProcessIncomingSegment">;

}  // namespace

bool ReceivedSegmentedResponseValue::AppendSegmentBytes(const BACnetComplexACKPDU& segment) {
  const Octets payload = segment.GetApduMemoryBuffer().GetOctets();
  if (payload.empty()) return Log().Error("Segment does not exist or carries no raw payload bytes to accumulate");
  if (segmentCount == 0) accumulator.SetServiceChoice(segment.GetServiceChoice());
  if (!accumulator.AppendToApduMemoryBuffer(payload)) {
    return Log().Error(segmentCount == 0 ? "Failed to store the first segment's bytes in the accumulator"
                                         : "Failed to append a later segment's bytes to the accumulator");
  }
  if (accumulator.GetApduMemoryBuffer().GetLength() > kMaxLength) {
    return Log().Error(
        "Received segmented response exceeds STACK_OPTION_MAX_RECEIVED_SEGMENTED_RESPONSE_SIZE=[%zu] bytes - "
        "abandoning reassembly",
        kMaxLength);
  }
  ++segmentCount;
  lastSequenceNumber = segment.GetSequenceNumber();
  return true;
}

void BACnetStackReceivedSegmentedResponses::SetLimits(uint32_t waitMilliseconds, uint32_t maxSegments) {
  waitMilliseconds_ = waitMilliseconds;
  maxSegments_ = maxSegments;
}

BACnetStackReceivedSegmentedResponses::Outcome BACnetStackReceivedSegmentedResponses::ProcessIncomingSegment(
    const SentConfirmedRequestKey& key, const BACnetComplexACKPDU& segment, Instant now,
    const DataAttributes& attributes) {
  if (!segment.IsSegmented()) {
    Log().Error("ProcessIncomingSegment called with a NULL or non-segmented PDU");
    return {Result::dropped};
  }
  const auto known = reassemblies_.find(key);
  const Result result = known == reassemblies_.end() ? StartReassembly(key, segment, attributes)
                                                     : ContinueReassembly(known->second, segment, attributes);
  if (result != Result::accepted && result != Result::outOfOrder) {
    AbandonResponse(key);
    return {result};
  }

  ReceivedSegmentedResponseValue& reassembly = reassemblies_.find(key)->second;
  reassembly.deadline = {now, waitMilliseconds_};
  if (result == Result::outOfOrder || segment.IsMoreFollows()) return {result, reassembly.lastSequenceNumber};

  Outcome outcome{Result::complete, reassembly.lastSequenceNumber,
                  reassembly.accumulator.GetServiceAckFromMemoryBufferAndTakeControl()};
  AbandonResponse(key);
  RememberCompleted(key, outcome.lastSequenceNumber, now);
  return outcome;
}

Result BACnetStackReceivedSegmentedResponses::StartReassembly(const SentConfirmedRequestKey& key,
                                                              const BACnetComplexACKPDU& segment,
                                                              const DataAttributes& attributes) {
  if (segment.GetSequenceNumber() != 0) {
    Processing().Error(
        "Rejecting out-of-order segment (sequence=%u) with no in-progress reassembly for this transaction",
        segment.GetSequenceNumber());
    return Result::unexpected;
  }
  completed_.erase(key);
  if (reassemblies_.size() >= kMaxReassemblies) {
    Processing().Error(
        "Refusing to start a new segmented-response reassembly: already at "
        "STACK_OPTION_MAX_RECEIVED_SEGMENTED_RESPONSES=[%zu]",
        kMaxReassemblies);
    return Result::dropped;
  }
  if (!TryAllocate([&] { reassemblies_[key].attributes = attributes; })) {
    Processing().Error("Not enough memory to create new(std::nothrow) ReceivedSegmentedResponseValue");
    return Result::dropped;
  }
  return reassemblies_[key].AppendSegmentBytes(segment) ? Result::accepted : Result::dropped;
}

Result BACnetStackReceivedSegmentedResponses::ContinueReassembly(ReceivedSegmentedResponseValue& reassembly,
                                                                 const BACnetComplexACKPDU& segment,
                                                                 const DataAttributes& attributes) const {
  const uint8_t sequenceNumber = segment.GetSequenceNumber();
  const uint8_t expected = reassembly.lastSequenceNumber + 1;
  if (sequenceNumber != expected) {
    Processing().Error(
        "Rejecting out-of-order segment (sequence=%u, expected=%u) - negative ack naming LastSequenceNumber=[%u]",
        sequenceNumber, expected, reassembly.lastSequenceNumber);
    return Result::outOfOrder;
  }
  if (!DataAttributesMatch(reassembly.attributes, attributes)) {
    Processing().Error(
        "Rejecting segment (sequence=%u) with data_attributes inconsistent with the first segment - discarding "
        "reassembly",
        sequenceNumber);
    return Result::inconsistent;
  }
  if (maxSegments_ >= 2 && reassembly.segmentCount >= maxSegments_) {
    Processing().Error(
        "Segment (sequence=%u) would exceed Max_Segments_Accepted=[%u] - aborting the reassembly with BUFFER_OVERFLOW",
        sequenceNumber, maxSegments_);
    return Result::overflow;
  }
  return reassembly.AppendSegmentBytes(segment) ? Result::accepted : Result::overflow;
}

void BACnetStackReceivedSegmentedResponses::RememberCompleted(const SentConfirmedRequestKey& key,
                                                              uint8_t lastSequenceNumber, Instant now) {
  std::erase_if(completed_, [&](const auto& entry) { return entry.second.expiry <= now.seconds; });
  if (completed_.size() >= kMaxCompleted && !completed_.contains(key)) {
    completed_.erase(std::ranges::min_element(completed_, {}, [](const auto& entry) { return entry.second.expiry; }));
  }
  const uint64_t expiry = DeadlineFromMilliseconds(now.seconds, std::max(waitMilliseconds_, 1u));
  TryAllocate([&] { completed_[key] = {lastSequenceNumber, expiry}; });
}

bool BACnetStackReceivedSegmentedResponses::IsDuplicateFinalSegment(const SentConfirmedRequestKey& key,
                                                                    uint8_t sequenceNumber, Instant now) {
  const auto entry = completed_.find(key);
  if (entry == completed_.end()) return false;
  if (entry->second.expiry > now.seconds) return entry->second.lastSequenceNumber == sequenceNumber;
  completed_.erase(entry);
  return false;
}

bool BACnetStackReceivedSegmentedResponses::Loop(const BACnetStackCallbacks& callbacks) {
  if (reassemblies_.empty() || !callbacks.CallbackGetSystemTime) return false;
  const Instant now = Instant::Now(callbacks);
  const auto expired =
      std::ranges::find_if(reassemblies_, [&](const auto& entry) { return entry.second.deadline.IsReached(now); });
  if (expired == reassemblies_.end()) return false;
  reassemblies_.erase(expired);
  return true;
}

}  // namespace QVRBACnetStack
