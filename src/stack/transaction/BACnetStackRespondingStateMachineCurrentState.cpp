#include "stack/transaction/BACnetStackRespondingStateMachineCurrentState.h"

namespace QVRBACnetStack {

bool RequestReassembly::AppendReceivedSegmentBytes(const BACnetConfirmedRequestPDU& segment) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetStackRespondingStateMachineCurrentState::AppendReceivedSegmentBytes">;
  if (!segment.IsValid() || !segment.IsSegmented()) {
    return Here().Error("Segment does not exist or was not decoded as a segmented Confirmed-Request");
  }
  accumulator.SetInvokeId(segment.GetInvokeId());
  accumulator.SetServiceChoice(segment.GetServiceChoice());
  accumulator.SetMaxSegmentsAccepted(segment.GetMaxSegmentsAccepted());
  accumulator.SetMaxApduLengthAccepted(segment.GetMaxApduLengthAccepted());
  accumulator.SetSegmentedResponseAccepted(segment.IsSegmentedResponseAccepted());

  const Octets payload = segment.GetApduMemoryBuffer().GetOctets();
  if (accumulator.GetApduMemoryBuffer().GetLength() + payload.size() > kMaxLength) {
    return Here().Error(
        "Received segmented request would exceed STACK_OPTION_MAX_RECEIVED_SEGMENTED_REQUEST_SIZE=[%zu] bytes - "
        "refusing the segment",
        kMaxLength);
  }
  if (!accumulator.AppendToApduMemoryBuffer(payload)) {
    return Here().Error(segmentCount == 0 ? "Failed to store the first segment's bytes in the accumulator"
                                          : "Failed to append a later segment's bytes to the accumulator");
  }
  ++segmentCount;
  lastSequenceNumber = segment.GetSequenceNumber();
  return true;
}

bool RequestReassembly::IsConsistentSegment(const BACnetConfirmedRequestPDU& segment,
                                            const DataAttributes& segmentAttributes) const {
  return segment.GetInvokeId() == accumulator.GetInvokeId() &&
         segment.GetServiceChoice() == accumulator.GetServiceChoice() &&
         segment.GetMaxApduLengthAccepted() == accumulator.GetMaxApduLengthAccepted() &&
         segment.GetMaxSegmentsAccepted() == accumulator.GetMaxSegmentsAccepted() &&
         segment.IsSegmentedResponseAccepted() == accumulator.IsSegmentedResponseAccepted() &&
         DataAttributesMatch(attributes, segmentAttributes);
}

// Clause 5.4.2.2.
bool RequestReassembly::IsDuplicateInRequestWindow(uint8_t sequenceNumber) const {
  const uint8_t received = lastSequenceNumber - initialSequenceNumber;
  return received != 0 && static_cast<uint8_t>(sequenceNumber - initialSequenceNumber) <= received;
}

std::unique_ptr<BACnetConfirmedRequestPDU> RequestReassembly::TakeAssembledReceivedRequestPDU() {
  using Here =
      ReportsAs<"QVRBACnetStack::BACnetStackRespondingStateMachineCurrentState::TakeAssembledReceivedRequestPDU">;
  if (accumulator.GetServiceChoice() == ConfirmedService::getAlarmSummary) {
    if (!accumulator.AcceptReassembledParameterlessRequest()) return nullptr;
  } else {
    auto request = accumulator.GetServiceRequestFromMemoryBufferAndTakeControl();
    if (!request) return nullptr;
    if (!accumulator.SetServiceRequestAndTakeControl(std::move(request))) {
      return Here().Error("Failed to attach the reassembled service request to the accumulator");
    }
  }
  auto assembled = TryMake<BACnetConfirmedRequestPDU>(accumulator);
  if (!assembled) return Here().Error("Out of memory building the reassembled Confirmed-Request PDU");
  return assembled;
}

bool BACnetStackRespondingStateMachineCurrentState::InsertIncomingPacketAndTakeOwnership(
    std::unique_ptr<BACnetPacket> packet) {
  if (!packet) return Log().Error("Packet does not exist");
  requestPacket = std::move(packet);
  return true;
}

bool BACnetStackRespondingStateMachineCurrentState::InsertSegmentAndTakeControl(uint8_t sequenceNumber,
                                                                                std::unique_ptr<BACnetPacket> segment,
                                                                                uint64_t deadline) {
  if (!segment || !segment->IsValid()) return Log().Error("Segment is not valid");
  if (response.segments.contains(sequenceNumber)) {
    return Log().Error("Duplicate sequenceNumber=[%u] - a segment is already tracked for it", sequenceNumber);
  }
  if (!TryAllocate([&] { response.segments.emplace(sequenceNumber, std::move(segment)); })) return false;
  segmentDeadline = deadline;
  return true;
}

BACnetPacket* BACnetStackRespondingStateMachineCurrentState::GetSegment(uint8_t sequenceNumber, const LogSite& site) {
  if (const auto kept = response.segments.find(sequenceNumber); kept != response.segments.end()) {
    return kept->second.get();
  }
  std::unique_ptr<BACnetPacket> segment =
      response.packet->CreateSegment(sequenceNumber, response.segmentLength, response.proposedWindowSize);
  if (!segment) return nullptr;
  BACnetPacket* made = segment.get();
  if (!InsertSegmentAndTakeControl(sequenceNumber, std::move(segment), segmentDeadline)) {
    return site.Error("Failed to insert segment into the state");
  }
  return made;
}

bool SegmentedResponse::IsInResponseWindow(uint8_t sequenceNumber) const {
  return static_cast<uint8_t>(sequenceNumber - windowFirst) < actualWindowSize;
}

void SegmentedResponse::AcknowledgeSegmentsUpTo(uint8_t sequenceNumber) {
  acknowledgedCount += std::erase_if(segments, [&](const auto& entry) { return entry.first <= sequenceNumber; });
}

void BACnetStackRespondingStateMachineCurrentState::SetServices(const Responder& answering,
                                                                const BACnetNetworkParameters& ofRequest) {
  responder = answering;
  parameters = ofRequest;
}

}  // namespace QVRBACnetStack
