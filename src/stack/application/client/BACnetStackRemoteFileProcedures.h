#pragma once

#include <map>

#include "stack/application/client/RemoteFileProcedure.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {

// The running certificate procedures. The tick moves them on, and only when all have moved is the host told, so that
// its hooks may call Start and SupplyCertificate.
class BACnetStackRemoteFileProcedures final : public ClientProcedure {
 public:
  // Answers the procedure's identifier, or 0 when memory runs out. The next tick sends its first request.
  uint32_t Start(RemoteFileProcedureOrder order);
  // For a renewal whose signing request went to HookRemoteFileProcedureData. An empty certificate gives it up.
  bool SupplyCertificate(uint32_t procedure, Octets certificate);

  // True when it did any work.
  bool Loop(BACnetInterface& stack);

  bool OwnsRequest(const SentConfirmedRequestKey& request) const override;
  void TakeAnswer(const SentConfirmedRequestKey& request, const BACnetPDU& answer) override;
  void TakeOwnAbort(const SentConfirmedRequestKey& request, AbortReason reason) override;

 private:
  // A run reports at most the step that it finished and how the procedure ended.
  static constexpr size_t kMostEventsOfARun = 2;

  void Record(const SentConfirmedRequestKey& request, RemoteFileAnswer answer);
  void DeliverEvents(const BACnetStackCallbacks& callbacks);
  void DeliverSigningRequest(uint32_t identifier, const BACnetStackCallbacks& callbacks);

  std::map<uint32_t, RemoteFileProcedure> procedures_;
  std::vector<RemoteFileProcedureEvent> events_;
  uint32_t lastIdentifier_ = 0;
  bool delivering_ = false;
};

}  // namespace QVRBACnetStack
