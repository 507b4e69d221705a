// Taking a request in: the states IDLE and SEGMENTED_REQUEST (clauses 5.4.5.1 and 5.4.5.2).

#include "stack/apdu/Pdus.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/transaction/BACnetRespondingStateMachine.h"
#include "stack/transaction/Deadline.h"

namespace QVRBACnetStack {

// Only a confirmed request that was not broadcast can start a transaction. Other PDUs leave the
// record idle, and the next lookup erases it; stray segments and client Segment-ACKs may be
// answered with an Abort first.
void BACnetRespondingStateMachine::RunIdleState(const Event& event, Record& record) {
  const ReportingScope scope;
  if (event.ClientSegmentAck()) return AbortStray(event, record, "client Segment-ACK");
  const auto* request = event.Received<BACnetConfirmedRequestPDU>();
  if (!request || event.parameters.IsBroadcast()) return;

  if (!request->IsSegmented()) {
    // Stores the responder and parameters in the record, since a later timer pass brings no packet
    // to take them from.
    record.SetServices(event.responder, event.parameters);
    Execute(event, record, *event.incoming);
  } else if (request->GetSequenceNumber() == 0) {
    ReceiveFirstSegment(event, record, *request);
  } else {
    AbortStray(event, record, "Confirmed-Request segment");
  }
}

void BACnetRespondingStateMachine::AbortStray(const Event& event, Record& record, const char* what) {
  // The record exists only because the lookup made one for the stray PDU, so both paths end by
  // resetting it.
  if (AllowStrayAnswer(event.parameters)) {
    return AbortTransaction(event, record, AbortReason::invalidApduInThisState,
                            {"Failed to prepare abort invalid APDU in this state", kAbortTexts.process});
  }
  Log().Notice("Suppressing the Abort for a stray %s: the per-source rate limit is exhausted", what);
  record.Reset();
}

void BACnetRespondingStateMachine::Execute(const Event& event, Record& record, BACnetPacket& request) {
  // Set before the request is executed, because the answer may re-enter RunStateMachine during
  // that call and has to find the record waiting for it.
  record.state = RespondingState::awaitResponse;
  std::unique_ptr<BACnetPacket> kept = request.Clone();
  // Only the packet around the APDU is kept, for AbortLateAnswer to send its Abort in. If cloning
  // fails the request is still executed, but a late answer then ends the transaction without an
  // Abort.
  if (kept) static_cast<void>(kept->ReleaseAPDU());
  record.InsertIncomingPacketAndTakeOwnership(std::move(kept));
  // Without a clock or a configured timeout the deadline is 0, which IsPassed never reports as
  // passed, so the record waits for the answer without limit.
  const uint32_t timeout = HasClock() ? event.responder.GetApduTimeout().value_or(0) : 0;
  record.answerDeadline = timeout == 0 ? 0 : DeadlineFromMilliseconds(callbacks_->Now(), timeout);
  event.responder.Execute(request, event.parameters, *event.outgoing);
}

void BACnetRespondingStateMachine::ReceiveFirstSegment(const Event& event, Record& record,
                                                       const BACnetConfirmedRequestPDU& segment) {
  // The refusals that need no stored data come first, so nothing of the segment is held until the
  // device is known to be able to take and time the request.
  if (!event.responder.CanReceiveSegments()) {
    return AbortTransaction(event, record, AbortReason::segmentationNotSupported,
                            {"Failed to prepare abort segmentation not supported", kAbortTexts.process});
  }
  if (!HasClock()) {
    Log().Error(
        "Cannot receive a segmented request: CallbackGetSystemTime is not registered, so the cl. 5.4 SegmentTimer "
        "cannot be measured and the transaction could never be timed out. Aborting with segmentationNotSupported "
        "instead of holding state that nothing could reclaim.");
    return AbortTransaction(event, record, AbortReason::segmentationNotSupported);
  }
  if (!IsWindowSize(segment.GetProposedWindowSize()))
    return AbortTransaction(event, record, AbortReason::windowSizeOutOfRange);

  RequestReassembly& request = record.request;
  // The attributes are kept with the first segment because each later one is checked against them.
  // Copying them may allocate, so a failure there is handled like a failure to store the segment.
  if (!request.AppendReceivedSegmentBytes(segment) || !TryAllocate([&] { request.attributes = event.attributes; })) {
    Log().Error("Failed to store the first segment in the received-request accumulator");
    return AbortTransaction(event, record, AbortReason::bufferOverflow);
  }
  // Must be set before the Segment-ACK, which reads it from the record to tell the client its
  // window. A proposal of 16 against an own maximum of 10 gives 10.
  request.actualWindowSize = std::min(segment.GetProposedWindowSize(), event.responder.GetMaxReceiveWindowSize());
  record.SetServices(event.responder, event.parameters);
  StartRequestSegmentTimer(record);
  if (!SendSegmentAck(event, record, /*negative=*/false,
                      {"Failed to prepare SegmentACK", "Failed to process outgoing SegmentACK"})) {
    return record.Reset();
  }
  // Reached only once the first Segment-ACK is out; if sending it fails, the record is reset and
  // the transfer never starts.
  record.state = RespondingState::segmentedRequest;
}

void BACnetRespondingStateMachine::RunSegmentedRequestState(const Event& event, Record& record) {
  const ReportingScope scope;
  // No received packet means a timer pass, or an answer from the device, which has no place here.
  // An expired transfer is dropped without telling the client.
  if (!event.incoming) {
    if (IsPassed(record.segmentDeadline)) record.Reset();
    return;
  }
  if (event.IsClientAbort()) return record.Reset();
  if (event.IsAnswerFromServer()) return;

  const auto* segment = event.Received<BACnetConfirmedRequestPDU>();
  // These carry the invoke ID of the running transfer but cannot continue it, so the whole
  // transaction is aborted.
  if (event.ClientSegmentAck() || (segment && !segment->IsSegmented())) {
    return AbortTransaction(event, record, AbortReason::invalidApduInThisState,
                            {nullptr, "Failed to process outgoing abort invalidApduInThisState"});
  }
  if (!segment || !segment->IsValid()) {
    return IsPassed(record.segmentDeadline) ? record.Reset() : AbortTransaction(event, record, AbortReason::other);
  }
  if (!record.request.IsConsistentSegment(*segment, event.attributes)) {
    return AbortTransaction(event, record, AbortReason::inconsistentAttributes,
                            {nullptr, "Failed to process outgoing abort inconsistentAttributes"});
  }

  // Restarted before the sequence number is judged, so duplicates and segments out of order also
  // keep the transfer alive.
  StartRequestSegmentTimer(record);
  // The cast makes the count wrap: after 255 the next number is 0, while the uncast sum would be
  // 256 and match no segment.
  if (segment->GetSequenceNumber() == static_cast<uint8_t>(record.request.lastSequenceNumber + 1)) {
    ReceiveNextSegment(event, record, *segment);
  } else {
    ReceiveOutOfOrderSegment(event, record, segment->GetSequenceNumber());
  }
}

void BACnetRespondingStateMachine::ReceiveNextSegment(const Event& event, Record& record,
                                                      const BACnetConfirmedRequestPDU& segment) {
  RequestReassembly& request = record.request;
  // Checked before storing: with a limit of 4, the fifth segment is refused and the transaction
  // aborted.
  if (const uint32_t limit = event.responder.GetMaxSegmentsAccepted(); request.segmentCount >= limit) {
    Log().Error("Received segmented request would exceed Max_Segments_Accepted=[%u] - refusing the segment", limit);
    return AbortTransaction(event, record, AbortReason::bufferOverflow);
  }
  if (!request.AppendReceivedSegmentBytes(segment)) {
    Log().Error("Failed to append segment to the received-request accumulator");
    return AbortTransaction(event, record, AbortReason::bufferOverflow);
  }
  // The last segment ends the request wherever it falls in the window; CompleteRequest sends its
  // Segment-ACK.
  if (!segment.IsMoreFollows()) return CompleteRequest(event, record);

  // The window starts after the last acknowledged segment, and the sum wraps at 256: 254 with a
  // window of 4 ends at 2. Segments before that one are stored without an ACK.
  const uint8_t lastOfWindow = request.initialSequenceNumber + request.actualWindowSize;
  if (request.lastSequenceNumber != lastOfWindow) return;
  if (!SendSegmentAck(event, record, /*negative=*/false,
                      {"Failed to prepare window SegmentACK", "Failed to process outgoing window SegmentACK"})) {
    return record.Reset();
  }
  request.initialSequenceNumber = lastOfWindow;
  request.duplicateCount = 0;
}

void BACnetRespondingStateMachine::ReceiveOutOfOrderSegment(const Event& event, Record& record,
                                                            uint8_t sequenceNumber) {
  RequestReassembly& request = record.request;
  // Duplicates are ignored silently, up to one window's worth; beyond that, the client is told
  // again where to resume.
  if (request.IsDuplicateInRequestWindow(sequenceNumber) && request.duplicateCount < request.actualWindowSize) {
    ++request.duplicateCount;
    return;
  }
  if (!SendSegmentAck(event, record, /*negative=*/true,
                      {"Failed to prepare negative SegmentACK", "Failed to process outgoing negative SegmentACK"})) {
    return record.Reset();
  }
  // The client resumes after the segment named in the negative ACK, so the window is counted from
  // there. If 6 was the last in order and the window is 4, the next ACK is due at 10.
  request.initialSequenceNumber = request.lastSequenceNumber;
  request.duplicateCount = 0;
}

void BACnetRespondingStateMachine::CompleteRequest(const Event& event, Record& record) {
  auto assembled = record.request.TakeAssembledReceivedRequestPDU();
  if (!assembled) return RefuseReassembledRequest(event, record);
  // Goes out before execution, because the answer uses the same outgoing packet and the client
  // should first learn that its last segment arrived.
  if (!SendSegmentAck(event, record, /*negative=*/false,
                      {"Failed to prepare final SegmentACK", "Failed to process outgoing final SegmentACK"})) {
    return record.Reset();
  }

  // The clone keeps the addressing of the last segment's packet, while the assembled request
  // replaces the segment as its APDU.
  const std::unique_ptr<BACnetPacket> request = event.incoming->Clone();
  if (!request || !request->InsertAPDUAndTakeOwnership(std::move(assembled))) {
    Log().Error("Failed to build the reassembled incoming packet");
    return record.Reset();
  }
  Execute(event, record, *request);
}

void BACnetRespondingStateMachine::RefuseReassembledRequest(const Event& event, Record& record) {
  Log().Error("Failed to reassemble the received segmented request");
  // Refers into the record, so the reset has to wait until the service choice and invoke ID have
  // been read for the answer.
  const BACnetConfirmedRequestPDU& request = record.request.accumulator;
  BACnetStackErrorContainer answer;
  if (request.HasPendingReject()) {
    answer.SetReject(request.GetPendingRejectReason());
  } else if (request.HasPendingError()) {
    answer.SetError(request.GetPendingErrorClass(), request.GetPendingErrorCode());
  } else {
    answer.SetAbort(AbortReason::other);
  }
  // The result is ignored: the failure response is sent even if this ACK could not be.
  SendSegmentAck(event, record, /*negative=*/false,
                 {"Failed to prepare the final SegmentACK before the reassembly failure response",
                  "Failed to process the final SegmentACK before the reassembly failure response"});
  Send(event, Responder::CreateErrorPDU(answer, request.GetServiceChoice(), request.GetInvokeId()),
       {"Failed to prepare the reassembly failure response", "Failed to process the reassembly failure response"},
       Log());
  record.Reset();
}

}  // namespace QVRBACnetStack
