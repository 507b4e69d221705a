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

BACnetPacket* SegmentedResponse::GetSegment(uint8_t sequenceNumber, const LogSite& site) {
  if (const auto kept = segments.find(sequenceNumber); kept != segments.end()) return kept->second.get();
  std::unique_ptr<BACnetPacket> segment = packet->CreateSegment(sequenceNumber, segmentLength, proposedWindowSize);
  BACnetPacket* made = segment.get();
  if (made && !TryAllocate([&] { segments.emplace(sequenceNumber, std::move(segment)); })) {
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
