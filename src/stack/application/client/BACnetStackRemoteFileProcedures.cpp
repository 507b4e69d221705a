#include "stack/application/client/BACnetStackRemoteFileProcedures.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"

namespace QVRBACnetStack {

uint32_t BACnetStackRemoteFileProcedures::Start(RemoteFileProcedureOrder order) {
  const uint32_t identifier = lastIdentifier_ + 1;
  const auto report = [this, identifier, kind = order.kind](auto state, auto result, auto error) {
    TryAllocate([&] { events_.push_back({identifier, kind, state, result, error}); });
  };
  if (!TryAllocate([&] { procedures_.try_emplace(identifier, std::move(order), report); })) return 0;
  return lastIdentifier_ = identifier;
}

bool BACnetStackRemoteFileProcedures::SupplyCertificate(uint32_t procedure, Octets certificate) {
  const auto entry = procedures_.find(procedure);
  return entry != procedures_.end() && entry->second.SupplyCertificate(certificate);
}

bool BACnetStackRemoteFileProcedures::Loop(BACnetInterface& stack) {
  if (delivering_) return false;
  // The room for every event that the procedures may report is made before any of them moves: short of memory, they
  // wait for a later tick rather than lose what they would tell the host.
  if (!TryAllocate([&] { events_.reserve(events_.size() + kMostEventsOfARun * procedures_.size()); })) {
    return Log().Error("Out of memory");
  }
  while (const auto request = stack.GetDatabase().GetSentConfirmedRequests().TakeInternalTimeout()) {
    Record(*request, {RemoteFileAnswer::Code::timeout, {RemoteFileProcedureError::kTimedOut}});
  }

  bool worked = false;
  for (auto& [identifier, procedure] : procedures_) worked |= procedure.Run(stack);
  if (!worked) return false;
  std::erase_if(procedures_, [](const auto& entry) { return entry.second.HasEnded(); });
  DeliverEvents(stack.GetCallbacks());
  return true;
}

// Answers

bool BACnetStackRemoteFileProcedures::OwnsRequest(const SentConfirmedRequestKey& request) const {
  return std::ranges::any_of(procedures_, [&](const auto& entry) { return entry.second.IsAwaitedAnswer(request); });
}

void BACnetStackRemoteFileProcedures::TakeAnswer(const SentConfirmedRequestKey& request, const BACnetPDU& answer) {
  if (std::optional<RemoteFileAnswer> kept = RemoteFileAnswer::Of(answer)) Record(request, std::move(*kept));
}

void BACnetStackRemoteFileProcedures::TakeOwnAbort(const SentConfirmedRequestKey& request, AbortReason reason) {
  Record(request, RemoteFileAnswer::Aborted(reason));
}

void BACnetStackRemoteFileProcedures::Record(const SentConfirmedRequestKey& request, RemoteFileAnswer answer) {
  for (auto& [identifier, procedure] : procedures_) {
    if (procedure.IsAwaitedAnswer(request)) return procedure.TakeAnswer(std::move(answer));
  }
}

// Telling the host

void BACnetStackRemoteFileProcedures::DeliverEvents(const BACnetStackCallbacks& callbacks) {
  delivering_ = true;
  std::vector<RemoteFileProcedureEvent> delivered = std::exchange(events_, {});
  for (const RemoteFileProcedureEvent& event : delivered) {
    if (callbacks.HookRemoteFileProcedureResult) callbacks.HookRemoteFileProcedureResult(event);
    if (event.state == RemoteFileProcedureState::readSigningRequest) DeliverSigningRequest(event.procedure, callbacks);
  }
  // Its room serves the next tick's events.
  delivered.clear();
  if (events_.empty()) events_.swap(delivered);
  delivering_ = false;
}

void BACnetStackRemoteFileProcedures::DeliverSigningRequest(uint32_t identifier,
                                                            const BACnetStackCallbacks& callbacks) {
  const auto entry = procedures_.find(identifier);
  if (entry == procedures_.end() || !entry->second.AwaitsCertificate()) return;
  if (callbacks.HookRemoteFileProcedureData) {
    callbacks.HookRemoteFileProcedureData(identifier, entry->second.GetSigningRequest());
  } else {
    entry->second.SupplyCertificate({});  // nobody could make one
  }
}

}  // namespace QVRBACnetStack
