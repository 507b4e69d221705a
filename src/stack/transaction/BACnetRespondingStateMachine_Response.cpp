// Sending the answer: the states AWAIT_RESPONSE and SEGMENTED_RESPONSE (clauses 5.4.5.3 and 5.4.5.4).

#include "stack/apdu/Pdus.h"
#include "stack/transaction/BACnetRespondingStateMachine.h"

namespace QVRBACnetStack {
namespace {

constexpr size_t kHeaderLength = BACnetComplexACKPDU::kUnsegmentedHeaderLength;
// A segment also carries its own segment fields, so it holds less service data than an unsegmented
// ACK of the same size.
constexpr size_t kSegmentHeaderLength = kHeaderLength + BACnetComplexACKPDU::kSegmentFieldsLength;

const char* NameOfAnswer(PduType type) {
  switch (type) {
    case PduType::simpleAck:
      return "simpleAck";
    case PduType::complexAck:
      return "complexACK";
    case PduType::error:
      return "error";
    case PduType::reject:
      return "reject";
    default:
      return "abort";
  }
}

void SendWhole(const Responder& responder, BACnetNetworkParameters& parameters, BACnetPacket& answer,
               const LogSite& site = {}) {
  // Read before sending, so that the error text does not depend on what Send leaves in the packet.
  // Callers make sure that the packet holds an APDU.
  const PduType type = answer.GetAPDU()->GetPDUType();
  if (!responder.Send(parameters, answer)) site.Error("Failed to process outgoing %s", NameOfAnswer(type));
}

}  // namespace

void BACnetRespondingStateMachine::RunAwaitResponseState(const Event& event, Record& record) {
  const ReportingScope scope;
  // The device's answer takes precedence. Only a ComplexACK may need segments; any other kind is
  // sent whole and ends the transaction, whether or not sending succeeds.
  if (event.HasAnswer()) {
    if (auto* ack = event.outgoing->GetAPDUAs<BACnetComplexACKPDU>()) return SendComplexAck(event, record, *ack);
    SendWhole(event.responder, event.parameters, *event.outgoing);
    return record.Reset();
  }
  if (event.IsClientAbort()) return record.Reset();
  if (event.ClientSegmentAck()) {
    return AbortTransaction(event, record, AbortReason::invalidApduInThisState,
                            {nullptr, "Failed to process outgoing abort invalidApduInThisState"});
  }

  // A repeated request is never executed again. A repeated segment is at most acknowledged once
  // more, and an unsegmented repeat just leads to the deadline check, as a timer pass does.
  const auto* repeated = event.Received<BACnetConfirmedRequestPDU>();
  if (repeated && repeated->IsSegmented()) {
    // The client missed our final Segment-ACK.
    if (record.request.actualWindowSize != 0) {
      // A window size other than 0 shows that the request itself came in segments; one that came
      // whole has no Segment-ACK to repeat. Failure to send is ignored, and the wait for the
      // answer goes on.
      SendSegmentAck(event, record, /*negative=*/false,
                     {"Failed to prepare the SegmentACK for a duplicate segment",
                      "Failed to process the outgoing SegmentACK for a duplicate segment"});
    }
  } else if (IsPassed(record.answerDeadline)) {
    AbortLateAnswer(event, record);
  }
}

// The Abort goes into the request packet that the record kept, so that it leaves the way the request came. Its NPDU
// is made from the request's parameters, as every answer's is: the request's own would name the requester as the
// source and ask for a reply.
void BACnetRespondingStateMachine::AbortLateAnswer(const Event& event, Record& record) {
  // Moved out of the record because AbortTransaction resets that record, while the packet has to
  // last until the call returns. It is null if Execute could not clone the request; the
  // transaction then ends without an Abort.
  const std::unique_ptr<BACnetPacket> packet = std::move(record.requestPacket);
  if (!packet) return record.Reset();
  packet->GetNPDU().Reset();
  // The event's own parameters may belong to another PDU that happened to arrive after the
  // deadline, so the Abort is addressed with those stored for the request.
  BACnetNetworkParameters parameters = record.parameters;
  AbortTransaction({*record.responder, nullptr, parameters, packet.get(), event.attributes}, record,
                   AbortReason::applicationExceededReplyTime,
                   {nullptr, "Failed to process outgoing abort for AwaitResponse timeout"});
}

void BACnetRespondingStateMachine::SendComplexAck(const Event& event, Record& record, BACnetComplexACKPDU& ack) {
  // Until the service data is encoded, the length is only an estimate. It is read again below,
  // after encoding, since it decides whether and how the answer is split.
  if (ack.GetEncodedLength() > kHeaderLength && !ack.EncodeServiceAckInMemoryBuffer()) {
    Log().Notice("Could not encode the serviceAck into the memory buffer; the segmentation decision uses the estimate");
  }
  const size_t length = ack.GetEncodedLength();
  const size_t maxLength = event.responder.GetMaxAPDULength(event.parameters);
  // Zero means that no maximum could be determined. The second test guards the arithmetic below: a
  // maximum equal to the segment header would leave a share of 0 to divide by, and a smaller one
  // would wrap around.
  if (maxLength == 0 || (length > maxLength && maxLength <= kSegmentHeaderLength)) {
    Log().Error("Failed to get max apdu length");
    return record.Reset();
  }
  if (length <= maxLength) {
    SendWhole(event.responder, event.parameters, *event.outgoing);
    return record.Reset();
  }

  // Both sides have to agree: this device must be able to send segments, and the client must have
  // accepted a segmented response in its request.
  if (!event.responder.CanTransmitSegments() || !event.parameters.GetSegmentedResponseAccepted()) {
    return AbortTransaction(event, record, AbortReason::segmentationNotSupported,
                            {"Failed to prepare abort segmentation not supported", kAbortTexts.process});
  }
  const size_t share = maxLength - kSegmentHeaderLength;
  // Rounds up. With headers of 3 and 5 octets, a maximum of 480 gives a share of 475, so an answer
  // of 1000 octets has 997 to split and needs 3 segments.
  const size_t count = (length - kHeaderLength + share - 1) / share;
  const size_t theirLimit =
      BACnetConfirmedRequestPDU::MaxSegmentsAcceptedEnumToValue(event.parameters.GetMaxSegmentsAccepted());
  const size_t ownLimit = event.responder.GetMaxSegmentsToTransmit();
  // An own limit of 0 means no limit, whereas the client's limit always applies.
  if (count > theirLimit || (ownLimit != 0 && count > ownLimit)) {
    return AbortTransaction(event, record, AbortReason::bufferOverflow,
                            {"Failed to prepare abort buffer overflow", kAbortTexts.process});
  }
  if (!HasClock()) {
    Log().Error(
        "Cannot send a segmented response: CallbackGetSystemTime is not registered, so the cl. 5.4 SegmentTimer cannot "
        "be measured and the transaction could never be timed out. Aborting with segmentationNotSupported instead of "
        "holding state that nothing could reclaim.");
    return AbortTransaction(event, record, AbortReason::segmentationNotSupported);
  }
  StartSegmentedResponse(event, record, maxLength, count);
}

void BACnetRespondingStateMachine::StartSegmentedResponse(const Event& event, Record& record, size_t segmentLength,
                                                          size_t segmentCount) {
  SegmentedResponse& response = record.response;
  // Taken out before the packet is cloned, so the possibly large answer is moved, not copied. The
  // emptied outgoing packet remains usable for an Abort if a later step fails.
  std::unique_ptr<BACnetPDU> ack = event.outgoing->ReleaseAPDU();
  response.packet = event.outgoing->Clone();
  if (!response.packet || !response.packet->InsertAPDUAndTakeOwnership(std::move(ack))) {
    Log().Error("Failed to retain the segmented ComplexACK in the transaction state");
    return AbortTransaction(event, record, AbortReason::outOfResources);
  }
  response.segmentLength = segmentLength;
  response.segmentCount = segmentCount;
  response.proposedWindowSize = event.responder.GetProposedWindowSize();

  // Segment 0 travels alone; the client's Segment-ACK then sets the size of the windows that
  // follow.
  BACnetPacket* first = record.GetSegment(0);
  if (!first) return AbortTransaction(event, record, AbortReason::outOfResources);
  if (!SendSegment(record, *first)) return record.Reset();
  StartResponseSegmentTimer(record);
  // Set last, so a failure on the way never leaves the record in a state that expects
  // Segment-ACKs.
  record.state = RespondingState::segmentedResponse;
}

void BACnetRespondingStateMachine::RunSegmentedResponseState(const Event& event, Record& record) {
  const ReportingScope scope;
  if (const BACnetSegmentACKPDU* ack = event.ClientSegmentAck()) {
    // An ACK outside the window also restarts the timer, but sends nothing, so a late duplicate
    // does not trigger the same segments twice.
    StartResponseSegmentTimer(record);
    if (record.response.IsInResponseWindow(ack->GetSequenceNumber())) SendNextWindow(event, record, *ack);
  } else if (event.IsClientAbort()) {
    record.Reset();
  } else if (event.Received<BACnetConfirmedRequestPDU>()) {
    AbortTransaction(event, record, AbortReason::other);
  } else if (IsPassed(record.segmentDeadline)) {
    ResendWindow(event, record);
  } else if (event.outgoing && event.outgoing->GetAPDUAs<BACnetAbortPDU>()) {
    SendWhole(event.responder, event.parameters, *event.outgoing);
    record.Reset();
  }
}

// A negative Segment-ACK is no different: it too names the last segment that arrived in order.
void BACnetRespondingStateMachine::SendNextWindow(const Event& event, Record& record, const BACnetSegmentACKPDU& ack) {
  SegmentedResponse& response = record.response;
  // Acknowledged segments are settled first, since both the end of the transaction and a later
  // resend depend on what is still outstanding.
  response.AcknowledgeSegmentsUpTo(ack.GetSequenceNumber());
  if (response.RemainingSegments() == 0) return record.Reset();

  const size_t first = ack.GetSequenceNumber() + size_t{1};
  response.windowFirst = static_cast<uint8_t>(first);
  // The client's window counts from here on, not the one this side proposed, and it may change
  // with each ACK.
  response.actualWindowSize = ack.GetActualWindowSize();
  // Progress restores the full allowance of retries for the new window.
  response.retries = 0;
  // The end of the answer cuts the last window short: after an ACK for 4 with a window of 3 and 7
  // segments in total, only 5 and 6 are sent.
  for (size_t number = first; number < std::min(first + response.actualWindowSize, response.segmentCount); ++number) {
    BACnetPacket* segment = record.GetSegment(static_cast<uint8_t>(number));
    if (!segment) return AbortTransaction(event, record, AbortReason::other);
    if (!SendSegment(record, *segment)) return record.Reset();
  }
}

void BACnetRespondingStateMachine::ResendWindow(const Event& event, Record& record) {
  // With 3 retries allowed, the fourth expiry ends the transaction without an Abort. If no number
  // is configured, the first expiry does.
  if (record.response.retries >= event.responder.GetNumberOfApduRetries().value_or(0)) return record.Reset();
  ++record.response.retries;
  // Resends the segments held in the record rather than building them again. A reset in the middle
  // is harmless to the iteration, because the method returns at once.
  for (const auto& [number, segment] : record.response.segments) {
    if (!SendSegment(record, *segment)) return record.Reset();
  }
  StartResponseSegmentTimer(record);
}

bool BACnetRespondingStateMachine::SendSegment(const Record& record, BACnetPacket& segment, const LogSite& site) {
  // Send works on a copy, so the stored parameters stay as they were for the next segment or a
  // resend.
  BACnetNetworkParameters parameters = record.parameters;
  if (!record.responder->Send(parameters, segment)) return site.Error("Failed to process outgoing segment");
  return true;
}

}  // namespace QVRBACnetStack
