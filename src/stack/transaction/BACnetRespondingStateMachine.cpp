/*
 * Matches each received PDU, answer of the device or timer pass to a transaction record and hands
 * both to the handler for the record's state. RunStateMachine takes the invoke ID from the PDU or
 * the parameters and looks the record up by device, peer and slot; without a record,
 * RefuseWithoutRecord decides whether the peer hears of it. Loop runs the live records with an
 * event that has no packets. An ended transaction is only reset, and its idle entry stays in the
 * map until the next lookup. InitializeServices must come first, since clock and deadlines go
 * through callbacks_.
 */
#include "stack/transaction/BACnetRespondingStateMachine.h"

#include <cstdio>
#include <string_view>

#include "stack/apdu/Pdus.h"
#include "stack/encoding/EnumNames.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/transaction/Deadline.h"

namespace QVRBACnetStack {
namespace {

// The lookups keep their own names, even when a handler's answer comes back through RunStateMachine.
using LookingUp = ReportsAs<"QVRBACnetStack::BACnetRespondingStateMachine::GetTransactionCurrentState">;
using Creating = ReportsAs<"QVRBACnetStack::BACnetRespondingStateMachine::GetOrCreateCurrentState">;

}  // namespace

// A SegmentACK with the server flag set acknowledges segments of a request that this side sent as
// a client, so it yields null.
const BACnetSegmentACKPDU* BACnetRespondingStateMachine::Event::ClientSegmentAck() const {
  const auto* ack = Received<BACnetSegmentACKPDU>();
  return ack && !ack->IsServer() ? ack : nullptr;
}

bool BACnetRespondingStateMachine::Event::IsClientAbort() const {
  const auto* abort = Received<BACnetAbortPDU>();
  return abort && !abort->IsServer();
}

// The peer answers a request of ours, which is none of this machine's business.
bool BACnetRespondingStateMachine::Event::IsAnswerFromServer() const {
  if (!incoming || !incoming->GetAPDU()) return false;
  // What remains are acks, errors, rejects, and SegmentACKs or Aborts with the server flag set.
  return !incoming->IsConfirmedRequest() && !incoming->IsUnconfirmedRequest() && !ClientSegmentAck() &&
         !IsClientAbort();
}

bool BACnetRespondingStateMachine::Event::HasAnswer() const {
  return outgoing && outgoing->GetAPDU() && outgoing->GetAPDU()->IsValid();
}

void BACnetRespondingStateMachine::RunStateMachine(const Responder& responder, BACnetPacket* incoming,
                                                   BACnetNetworkParameters& parameters, BACnetPacket& outgoing,
                                                   const DataAttributes& attributes) {
  // An unconfirmed request has no answer to track, so it takes no record.
  if (incoming && incoming->IsUnconfirmedRequest()) return responder.Execute(*incoming, parameters, outgoing);

  const Event event{responder, incoming, parameters, &outgoing, attributes};
  std::optional<uint8_t> invokeId;
  if (!incoming) {
    // Both sides number their requests independently: an answer to our request 7 must not meet the
    // peer's own request 7 running here, so it supplies no invoke ID.
    invokeId = parameters.GetInvokeId();
  } else if (incoming->GetAPDU() && !event.IsAnswerFromServer()) {
    invokeId = incoming->GetAPDU()->GetInvokeId();
  }

  const BACnetStackDeviceNetworkKey key{responder.GetDeviceInstance(), BACnetStackNetworkKey::SenderOf(parameters)};
  // While the primary slot is busy, an Abort that matches no record yields null instead of opening
  // a further slot.
  if (Record* record = GetTransactionCurrentState(key, invokeId, /*mayCreate=*/!event.IsClientAbort())) {
    RunCurrentState(event, *record);
  } else {
    const ReportingScope scope;
    RefuseWithoutRecord(event, invokeId);
  }
}

void BACnetRespondingStateMachine::Loop() {
  // Stands in for time in the rate limiter when the host has no clock.
  ++passCount_;
  for (auto& [key, record] : records_) {
    // Idle entries are skipped, not erased, and handlers reset records in place, so the iteration
    // stays valid.
    if (record.state == RespondingState::idle) continue;
    // A copy, since a transaction that ends resets its own.
    BACnetNetworkParameters parameters = record.parameters;
    RunCurrentState({*record.responder, nullptr, parameters, nullptr, {}}, record);
  }
}

void BACnetRespondingStateMachine::RunCurrentState(const Event& event, Record& record) {
  switch (record.state) {
    case RespondingState::idle:
      return RunIdleState(event, record);
    case RespondingState::segmentedRequest:
      return RunSegmentedRequestState(event, record);
    case RespondingState::awaitResponse:
      return RunAwaitResponseState(event, record);
    case RespondingState::segmentedResponse:
      return RunSegmentedResponseState(event, record);
  }
}

// The records

BACnetRespondingStateMachine::Record* BACnetRespondingStateMachine::GetTransactionCurrentState(
    const BACnetStackDeviceNetworkKey& key, std::optional<uint8_t> invokeId, bool mayCreate) {
  // Ended transactions are collected here, before slots and limits are judged. A pointer to a
  // record that has gone idle does not outlive the next lookup.
  std::erase_if(records_, [](const auto& entry) { return entry.second.state == RespondingState::idle; });
  if (!invokeId) return GetOrCreateCurrentState({key, kPrimarySlot});
  if (const auto own = records_.find({key, *invokeId}); own != records_.end()) return &own->second;

  const auto primary = records_.find({key, kPrimarySlot});
  // With request 5 in the primary slot, a concurrent request 9 gets slot 9. The primary record
  // therefore has to be recognized by its stored invoke ID, not by its key.
  if (primary != records_.end() && primary->second.invokeId == invokeId) return &primary->second;
  const bool primaryIsFree = primary == records_.end();
  if (!primaryIsFree && !mayCreate) return nullptr;
  // Invoke IDs end at 255 and the primary slot is 256, so this range spans all the slots of one
  // peer.
  const size_t held = std::distance(records_.lower_bound({key, 0}), records_.upper_bound({key, kPrimarySlot}));
  if (held >= kMaxTransactionsPerPeer)
    return LookingUp().Error("Peer already holds the maximum number of concurrent transactions");

  Record* record = GetOrCreateCurrentState({key, primaryIsFree ? kPrimarySlot : *invokeId});
  if (record) record->invokeId = invokeId;
  return record;
}

BACnetRespondingStateMachine::Record* BACnetRespondingStateMachine::GetOrCreateCurrentState(const RecordKey& key) {
  // A full table still serves keys that it already holds.
  if (records_.size() >= kMaxTransactions && !records_.contains(key)) {
    return Creating().Error("Reached max current states, cannot accept new connection");
  }
  Record* record = nullptr;
  if (!TryAllocate([&] { record = &records_[key]; }))
    return Creating().Error("Failed to allocate a responding state machine entry");
  return record;
}

void BACnetRespondingStateMachine::RenumberDevice(uint32_t oldInstance, uint32_t newInstance) {
  if (oldInstance == newInstance) return;
  // Moving the nodes leaves the records where their running handlers have them.
  for (auto entry = records_.begin(); entry != records_.end();) {
    // Extracting a node invalidates its iterator, so the loop steps on first. A node reinserted
    // further ahead is met again, but no longer carries the old instance.
    const auto current = entry++;
    if (current->first.first.deviceInstance != oldInstance) continue;
    auto node = records_.extract(current);
    node.key().first.deviceInstance = newInstance;
    records_.insert(std::move(node));
  }
}

void BACnetRespondingStateMachine::RefuseWithoutRecord(const Event& event, std::optional<uint8_t> invokeId) {
  if (event.IsClientAbort()) {
    Log().Error("Abort-PDU from the client names no transaction this device holds - ignored");
    return;
  }
  const auto* request = event.Received<BACnetConfirmedRequestPDU>();
  if (!invokeId || (request && event.parameters.IsBroadcast())) return;

  // Only these two kinds are rate limited; a fresh request that finds no room goes straight on to
  // the outOfResources Abort.
  const bool stray =
      event.ClientSegmentAck() || (request && request->IsSegmented() && request->GetSequenceNumber() != 0);
  if (stray && !AllowStrayAnswer(event.parameters)) {
    return Log().Notice(
        "Suppressing the Abort for a stray segment or client SegmentACK: the per-source rate limit is exhausted");
  }
  Log().Error(
      "Failed to get the current state - the table is full or the peer is at its per-peer limit of live entries");
  SendAbort(event, *invokeId, AbortReason::outOfResources);
}

bool BACnetRespondingStateMachine::AllowStrayAnswer(const BACnetNetworkParameters& parameters) {
  constexpr uint32_t kRouterPortMark = 1u << 31;
  // The top bit keeps the two number ranges apart: router port 3 becomes 0x80000003, while network
  // port 3 stays 3.
  const uint32_t port = parameters.HasRouterPortId() ? kRouterPortMark | parameters.GetRouterPortId()
                                                     : parameters.GetNetworkPortInstance();
  const Octets source = parameters.GetRateLimitedAddress();
  return strayAnswers_.Allow(port, source, GetSourceIdentityLength(parameters.GetDataLinkType(), source.size()),
                             callbacks_->Now(), passCount_, /*useTickFallback=*/!HasClock());
}

// Sending

bool BACnetRespondingStateMachine::Send(const Event& event, std::unique_ptr<BACnetPDU> pdu, FailureTexts texts,
                                        const LogSite& site) {
  // Needs an outgoing packet, which the timer pass lacks; AbortLateAnswer therefore brings its
  // own. A null PDU, as after a failed allocation, is logged as a failure to prepare.
  if (!pdu || !event.outgoing->InsertAPDUAndTakeOwnership(std::move(pdu))) return site.Error("%s", texts.prepare);
  if (!event.responder.Send(event.parameters, *event.outgoing)) return site.Error("%s", texts.process);
  return true;
}

bool BACnetRespondingStateMachine::SendSegmentAck(const Event& event, const Record& record, bool negative,
                                                  FailureTexts texts, const LogSite& site) {
  // Positive and negative ACKs carry the same numbers: the last segment received in order and the
  // window in force.
  auto ack = TryMake<BACnetSegmentACKPDU>(negative, /*server=*/true, event.incoming->GetAPDU()->GetInvokeId(),
                                          record.request.lastSequenceNumber, record.request.actualWindowSize);
  return Send(event, std::move(ack), texts, site);
}

void BACnetRespondingStateMachine::SendAbort(const Event& event, uint8_t invokeId, AbortReason reason,
                                             FailureTexts texts, const LogSite& site) {
  // Made without allocating, since the abort may be for a lack of memory.
  char prepare[128];
  const std::string_view name = NameMapOf(reason).Find(static_cast<uint32_t>(reason));
  if (texts.prepare) {
    std::snprintf(prepare, sizeof prepare, "%s", texts.prepare);
  } else {
    // The name is a string_view and need not end in a null, hence the explicit length.
    std::snprintf(prepare, sizeof prepare, "Failed to prepare abort %.*s", static_cast<int>(name.size()), name.data());
  }
  Send(event, TryMake<BACnetAbortPDU>(reason, /*server=*/true, invokeId), {prepare, texts.process}, site);
}

void BACnetRespondingStateMachine::AbortTransaction(const Event& event, Record& record, AbortReason reason,
                                                    FailureTexts texts, const LogSite& site) {
  // The invoke ID is read before the reset clears it. The record is reset even if the Abort could
  // not be sent, so a failed send leaves no live transaction behind.
  SendAbort(event, record.invokeId.value_or(event.parameters.GetInvokeId()), reason, texts, site);
  record.Reset();
}

// Time

bool BACnetRespondingStateMachine::HasClock() const { return static_cast<bool>(callbacks_->CallbackGetSystemTime); }

bool BACnetRespondingStateMachine::IsPassed(uint64_t deadline) const {
  // Zero means that no timer is set. The comparison is strict: a deadline of 100 has not passed at
  // 100, only at 101.
  return deadline != 0 && deadline < callbacks_->Now();
}

void BACnetRespondingStateMachine::StartSegmentTimer(Record& record, unsigned multiple) const {
  // Widened before multiplying, so that the product cannot overflow 32 bits. A timeout of 2000
  // with multiple 4 gives 8000 ms; a timeout of 0 gives 1 ms rather than no timer.
  const uint64_t milliseconds = std::max<uint64_t>(uint64_t{multiple} * record.responder->GetApduSegmentTimeout(), 1);
  record.segmentDeadline = HasClock() ? DeadlineFromMilliseconds(callbacks_->Now(), milliseconds) : 0;
}

}  // namespace QVRBACnetStack
