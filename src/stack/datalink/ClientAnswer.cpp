#include "stack/datalink/ClientAnswer.h"

#include <cstdio>

#include "stack/apdu/Pdus.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/transaction/BACnetRespondingStateMachine.h"
#include "stack/transaction/SegmentationSupport.h"

namespace QVRBACnetStack {
namespace {

using State = SentConfirmedRequestValue::State;

// A receiver waits four times as long as a sender (clause 5.4.4.4).
uint32_t GetSegmentWait(const BACnetDBDevice& device) {
  constexpr uint32_t kDefaultSegmentTimeout = 5000;
  const uint64_t timeout =
      device.GetApduSegmentTimeout() == 0 ? kDefaultSegmentTimeout : device.GetApduSegmentTimeout();
  return static_cast<uint32_t>(std::min<uint64_t>(4 * timeout, UINT32_MAX));
}

}  // namespace

ClientAnswer::ClientAnswer(BACnetDataLink& link, BACnetRespondingStateMachine& machine, BACnetPDU& apdu,
                           BACnetNetworkParameters& parameters, BACnetPacket& outgoing)
    : link_(link),
      machine_(machine),
      transactions_(link.GetDatabase().GetClientTransactions()),
      apdu_(apdu),
      parameters_(parameters),
      outgoing_(outgoing),
      key_{apdu.GetInvokeId(), BACnetStackNetworkKey::SenderOf(parameters)} {}

bool ClientAnswer::Settle(const DataAttributes& attributes) {
  if (!IsFromServer()) return true;
  transactions_.sentRequests.AdoptRelayedAnswer(key_);

  const PduType type = apdu_.GetPDUType();
  if (type != PduType::abort && HandleUnexpectedPDUForSegmentingClient()) return false;
  if (type == PduType::segmentAck) return SettleSegmentAck();
  if (type == PduType::simpleAck) {
    parameters_.SetAnswerToSentRequest(transactions_.sentRequests.CompleteRequest(key_, /*acknowledged=*/true));
  }
  if (auto* ack = apdu_.As<BACnetComplexACKPDU>(); ack && !SettleComplexAck(*ack, attributes)) return false;

  ClientProcedure* owner = transactions_.FindOwner(key_);
  if (!owner) return true;
  transactions_.sentRequests.CompleteRequest(key_, /*acknowledged=*/false);
  transactions_.segmentedResponses.AbandonResponse(key_);
  owner->TakeAnswer(key_, apdu_);
  return false;
}

bool ClientAnswer::IsFromServer() const {
  if (const auto* ack = apdu_.As<BACnetSegmentACKPDU>()) return ack->IsServer();
  if (const auto* abort = apdu_.As<BACnetAbortPDU>()) return abort->IsServer();
  return apdu_.GetPDUType() > PduType::unconfirmedRequest;
}

// An answer before the server can have had the whole request, or anything but a segment in the middle of a segmented
// answer, ends the transaction.
bool ClientAnswer::HandleUnexpectedPDUForSegmentingClient() {
  const SentConfirmedRequestValue* request = transactions_.sentRequests.FindRequest(key_);
  if (!request) return false;
  const auto* ack = apdu_.As<BACnetComplexACKPDU>();
  const bool mayInterrupt = apdu_.GetPDUType() == PduType::reject || apdu_.GetPDUType() == PduType::segmentAck;
  const bool tooEarly =
      request->state == State::segmentedRequest && !request->window.holdsFinalSegment && !mayInterrupt;
  const bool noSegment = request->state == State::segmentedConfirmation && !(ack && ack->IsSegmented());
  if (!tooEarly && !noSegment) return false;

  char what[sizeof "the outgoing Abort for SEGMENTED_REQUEST(client) UnexpectedPDU_Received, invokeId=[255]"];
  std::snprintf(what, sizeof what,
                "the outgoing Abort for SEGMENTED_REQUEST(client) UnexpectedPDU_Received, invokeId=[%u]",
                static_cast<unsigned>(key_.invokeId));
  transactions_.segmentedResponses.AbandonResponse(key_);
  FinishWithAbort(AbortReason::invalidApduInThisState, what,
                  "QVRBACnetStack::BACnetDataLink::HandleUnexpectedPDUForSegmentingClient");
  return true;
}

bool ClientAnswer::SettleSegmentAck() {
  if (transactions_.sentRequests.IsRequestOutstanding(key_)) return true;
  if (IsAnswerAllowedBySourceLimiter("the Abort for an unsolicited server SegmentACK")) {
    SendAbort(AbortReason::invalidApduInThisState,
              "the outgoing Abort invalidApduInThisState for an unsolicited server SegmentACK");
  }
  return false;
}

bool ClientAnswer::SettleComplexAck(BACnetComplexACKPDU& ack, const DataAttributes& attributes) {
  if (!ack.IsSegmented()) return FinishWithAck();

  const bool outstanding = transactions_.sentRequests.IsRequestOutstanding(key_);
  const BACnetDBDevice* device = FindReceivingDevice();
  if (!device || !ReceivesSegments(device->GetSegmentationSupported())) {
    if (outstanding ||
        IsAnswerAllowedBySourceLimiter("the Abort for a segmented ComplexACK this device does not accept")) {
      FinishWithAbort(AbortReason::invalidApduInThisState, "the outgoing Abort invalidApduInThisState");
    }
    return false;
  }

  const uint32_t wait = GetSegmentWait(*device);
  transactions_.segmentedResponses.SetLimits(wait, device->GetMaxSegmentsAccepted());
  if (outstanding) return SettleSegment(ack, wait, attributes);
  AnswerStraySegment(ack);
  return false;
}

const BACnetDBDevice* ClientAnswer::FindReceivingDevice() {
  BACnetDatabase& database = link_.GetDatabase();
  const SentConfirmedRequestValue* request = transactions_.sentRequests.FindRequest(key_);
  const BACnetDBDevice* sender =
      request && request->deviceInstance ? database.GetDBDevice(*request->deviceInstance) : nullptr;
  return sender ? sender : database.GetDefaultDevice();
}

bool ClientAnswer::SettleSegment(BACnetComplexACKPDU& segment, uint32_t waitMilliseconds,
                                 const DataAttributes& attributes) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLink::ProcessAPDU">;
  const Instant now = Instant::Now(link_.GetCallbacks());
  auto [result, lastSequenceNumber, ack] =
      transactions_.segmentedResponses.ProcessIncomingSegment(key_, segment, now, attributes);
  switch (result) {
    using enum BACnetStackReceivedSegmentedResponses::Result;
    case dropped:
      return false;
    case accepted:
    case outOfOrder:
      SendSegmentAck(result == outOfOrder, lastSequenceNumber,
                     result == outOfOrder ? "the outgoing negative Segment-ACK" : "the outgoing Segment-ACK");
      transactions_.sentRequests.AwaitSegmentedAnswer(key_, now, waitMilliseconds);
      return false;
    case unexpected:
      return FinishWithAbort(AbortReason::invalidApduInThisState, "the outgoing Abort invalidApduInThisState");
    case overflow:
      return FinishWithAbort(AbortReason::bufferOverflow, "the outgoing Abort bufferOverflow");
    case inconsistent:
      return FinishWithAbort(AbortReason::inconsistentAttributes, "the outgoing Abort inconsistentAttributes");
    case complete:
      break;
  }

  SendSegmentAck(/*negative=*/false, lastSequenceNumber, "the outgoing Segment-ACK");
  if (!ack || !segment.SetServiceAckAndTakeControl(std::move(ack))) {
    Here().Error("Segmented ComplexACK reassembly completed but the accumulated bytes failed to decode");
    return FinishWithAbort(AbortReason::other, "the outgoing Abort other for an undecodable reassembled ComplexACK");
  }
  segment.SetSegmented(false);
  return FinishWithAck();
}

void ClientAnswer::AnswerStraySegment(const BACnetComplexACKPDU& segment) {
  const bool repeatsFinal =
      !segment.IsMoreFollows() && transactions_.segmentedResponses.IsDuplicateFinalSegment(
                                      key_, segment.GetSequenceNumber(), Instant::Now(link_.GetCallbacks()));
  transactions_.segmentedResponses.AbandonResponse(key_);
  if (!IsAnswerAllowedBySourceLimiter("the answer to a stray segmented ComplexACK")) return;
  if (repeatsFinal) {
    SendSegmentAck(/*negative=*/false, segment.GetSequenceNumber(), "the Segment-ACK for a duplicate final segment");
  } else {
    SendAbort(AbortReason::invalidApduInThisState,
              "the outgoing Abort invalidApduInThisState for an unsolicited segmented ComplexACK");
  }
}

// Only a write has an owner, and to a write a Complex-ACK is the wrong answer.
bool ClientAnswer::FinishWithAck() {
  transactions_.sentRequests.SetResult(key_, Reliability::processError);
  parameters_.SetAnswerToSentRequest(transactions_.sentRequests.CompleteRequest(key_, /*acknowledged=*/false));
  return true;
}

bool ClientAnswer::FinishWithAbort(AbortReason reason, const char* what, const char* reporter) {
  SendAbort(reason, what, reporter);
  const bool completed = transactions_.sentRequests.CompleteRequest(key_, /*acknowledged=*/false);
  parameters_.SetAnswerToSentRequest(completed);
  if (completed) OfferAbortToClientProcedures(reason);
  return false;
}

// A request that no procedure owns is the host's, which would otherwise wait for its outcome for ever.
void ClientAnswer::OfferAbortToClientProcedures(AbortReason reason) {
  if (ClientProcedure* owner = transactions_.FindOwner(key_)) {
    owner->TakeOwnAbort(key_, reason);
  } else if (const auto& hook = link_.GetCallbacks().HookAbort) {
    hook(key_.invokeId, /*fromServer=*/false, reason, parameters_.GetPeerFields());
  }
}

bool ClientAnswer::IsAnswerAllowedBySourceLimiter(const char* what) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLink::ProcessAPDU">;
  if (machine_.AllowStrayAnswer(parameters_)) return true;
  Here().Notice("Suppressing %s: the per-source rate limit is exhausted", what);
  return false;
}

void ClientAnswer::Send(std::unique_ptr<BACnetPDU> pdu, const char* what, const char* reporter) {
  outgoing_.Reset();
  if (!pdu || !outgoing_.InsertAPDUAndTakeOwnership(std::move(pdu))) {
    LogSite::As(reporter).Error("Failed to build %s", what);
  } else if (!link_.ProcessClientTsmAnswer(parameters_, outgoing_)) {
    LogSite::As(reporter).Error("Failed to send %s", what);
  }
  // Sent: the link must not take it for an answer that still waits.
  outgoing_.Reset();
}

void ClientAnswer::SendAbort(AbortReason reason, const char* what, const char* reporter) {
  Send(TryMake<BACnetAbortPDU>(reason, /*server=*/false, key_.invokeId), what, reporter);
}

void ClientAnswer::SendSegmentAck(bool negative, uint8_t sequenceNumber, const char* what) {
  Send(TryMake<BACnetSegmentACKPDU>(negative, /*server=*/false, key_.invokeId, sequenceNumber, /*windowSize=*/1), what);
}

}  // namespace QVRBACnetStack
