#pragma once

#include <vector>

#include "stack/transaction/BACnetStackInvokeIds.h"
#include "stack/transaction/BACnetStackReceivedSegmentedResponses.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {

// A part of the stack that sends confirmed requests of its own. Their answers go to it, and not to the host.
class ClientProcedure {
 public:
  virtual bool OwnsRequest(const SentConfirmedRequestKey& request) const = 0;
  // A Simple-ACK, Complex-ACK, Error, Reject or a server's Abort.
  virtual void TakeAnswer(const SentConfirmedRequestKey& request, const BACnetPDU& answer) = 0;
  // We aborted the transaction ourselves.
  virtual void TakeOwnAbort(const SentConfirmedRequestKey& request, AbortReason reason) = 0;

 protected:
  ~ClientProcedure() = default;
};

// Everything that the stack keeps as a client.
struct ClientTransactions {
  ClientProcedure* FindOwner(const SentConfirmedRequestKey& request) const {
    for (ClientProcedure* procedure : procedures) {
      if (procedure->OwnsRequest(request)) return procedure;
    }
    return nullptr;
  }

  BACnetStackInvokeIds invokeIds;
  BACnetStackSentConfirmedRequests sentRequests;
  BACnetStackReceivedSegmentedResponses segmentedResponses;
  std::vector<ClientProcedure*> procedures;
  uint32_t lastChannelWriteId = 0;  // the owner id of a Channel's requests
};

}  // namespace QVRBACnetStack
