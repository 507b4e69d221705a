#pragma once

#include "stack/datalink/BACnetDataLink.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {

class BACnetSegmentACKPDU;

// Holds one received PDU against the requests that this node has sent (clause 5.4.4), before any device sees it.
class ClientAnswer {
 public:
  ClientAnswer(BACnetDataLink& link, BACnetRespondingStateMachine& machine, BACnetPDU& apdu,
               BACnetNetworkParameters& parameters, BACnetPacket& outgoing);

  // False when the PDU is spent here: it was a segment, it ended its transaction with an Abort, or it belongs to one
  // of the stack's own procedures. A last segment becomes the whole answer.
  bool Settle(const DataAttributes& attributes);

 private:
  static constexpr const char* kProcessApdu = "QVRBACnetStack::BACnetDataLink::ProcessAPDU";

  bool IsFromServer() const;
  bool HandleUnexpectedPDUForSegmentingClient();
  bool SettleSegmentAck();
  bool SettleComplexAck(BACnetComplexACKPDU& ack, const DataAttributes& attributes);
  bool SettleSegment(BACnetComplexACKPDU& segment, uint32_t waitMilliseconds, const DataAttributes& attributes);
  void AnswerStraySegment(const BACnetComplexACKPDU& segment);
  const BACnetDBDevice* FindReceivingDevice();
  bool FinishWithAck();
  // `reporter` is the qualified name under which a failure to build or send the Abort is logged.
  bool FinishWithAbort(AbortReason reason, const char* what, const char* reporter = kProcessApdu);
  void OfferAbortToClientProcedures(AbortReason reason);
  bool IsAnswerAllowedBySourceLimiter(const char* what);

  // `what` names the PDU in the log, should building or sending it fail.
  void Send(std::unique_ptr<BACnetPDU> pdu, const char* what, const char* reporter = kProcessApdu);
  void SendAbort(AbortReason reason, const char* what, const char* reporter = kProcessApdu);
  void SendSegmentAck(bool negative, uint8_t sequenceNumber, const char* what);

  BACnetDataLink& link_;
  BACnetRespondingStateMachine& machine_;
  ClientTransactions& transactions_;
  BACnetPDU& apdu_;
  BACnetNetworkParameters& parameters_;
  BACnetPacket& outgoing_;
  SentConfirmedRequestKey key_;
};

}  // namespace QVRBACnetStack
