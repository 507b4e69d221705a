#pragma once

#include <map>

#include "stack/network/BACnetSourceRateLimiter.h"
#include "stack/transaction/BACnetStackRespondingStateMachineCurrentState.h"
#include "stack/transaction/PeerKeys.h"

namespace QVRBACnetStack {

class BACnetComplexACKPDU;
class BACnetSegmentACKPDU;
struct BACnetStackCallbacks;

// The server side of the transaction state machine (clause 5.4.5), for every local device. It takes in confirmed
// requests, whole or in segments, has them executed, and sends each answer, in segments if need be.
//
// Executing a request re-enters the machine with the answer, which may end the transaction. So no handler touches its
// record after Responder::Execute.
class BACnetRespondingStateMachine {
 public:
  static constexpr size_t kMaxTransactions = 255;
  static constexpr size_t kMaxTransactionsPerPeer = 8;

  void InitializeServices(const BACnetStackCallbacks& callbacks) { callbacks_ = &callbacks; }
  // With `incoming`, a received APDU; without, `outgoing` holds the device's answer.
  void RunStateMachine(const Responder& responder, BACnetPacket* incoming, BACnetNetworkParameters& parameters,
                       BACnetPacket& outgoing, const DataAttributes& attributes = {});
  // Runs the timers.
  void Loop();
  // A request may renumber the device that is to answer it.
  void RenumberDevice(uint32_t oldInstance, uint32_t newInstance);
  // Whether the sender of a PDU that belongs to no transaction may be answered just now.
  bool AllowStrayAnswer(const BACnetNetworkParameters& parameters);

 private:
  using Record = BACnetStackRespondingStateMachineCurrentState;

  // A peer's first transaction takes the primary slot; those beside it take their invoke ID.
  static constexpr uint16_t kPrimarySlot = 256;
  using RecordKey = std::pair<BACnetStackDeviceNetworkKey, uint16_t>;

  // What a state handler is run on. The timer pass has neither packet.
  struct Event {
    template <class Pdu>
    const Pdu* Received() const {
      return incoming ? incoming->GetAPDUAs<Pdu>() : nullptr;
    }
    const BACnetSegmentACKPDU* ClientSegmentAck() const;
    bool IsClientAbort() const;
    bool IsAnswerFromServer() const;
    bool HasAnswer() const;

    Responder responder;
    BACnetPacket* incoming;
    BACnetNetworkParameters& parameters;
    BACnetPacket* outgoing;
    const DataAttributes& attributes;
  };

  Record* GetTransactionCurrentState(const BACnetStackDeviceNetworkKey& key, std::optional<uint8_t> invokeId,
                                     bool mayCreate);
  Record* GetOrCreateCurrentState(const RecordKey& key);
  void RefuseWithoutRecord(const Event& event, std::optional<uint8_t> invokeId);
  void RunCurrentState(const Event& event, Record& record);

  void RunIdleState(const Event& event, Record& record);
  void ReceiveFirstSegment(const Event& event, Record& record, const BACnetConfirmedRequestPDU& segment);
  void AbortStray(const Event& event, Record& record, const char* what);
  void Execute(const Event& event, Record& record, BACnetPacket& request);

  void RunSegmentedRequestState(const Event& event, Record& record);
  void ReceiveNextSegment(const Event& event, Record& record, const BACnetConfirmedRequestPDU& segment);
  void ReceiveOutOfOrderSegment(const Event& event, Record& record, uint8_t sequenceNumber);
  void CompleteRequest(const Event& event, Record& record);
  void RefuseReassembledRequest(const Event& event, Record& record);

  void RunAwaitResponseState(const Event& event, Record& record);
  void AbortLateAnswer(const Event& event, Record& record);
  void SendComplexAck(const Event& event, Record& record, BACnetComplexACKPDU& ack);
  void StartSegmentedResponse(const Event& event, Record& record, size_t segmentLength, size_t segmentCount);

  void RunSegmentedResponseState(const Event& event, Record& record);
  void SendNextWindow(const Event& event, Record& record, const BACnetSegmentACKPDU& ack);
  void ResendWindow(const Event& event, Record& record);
  static bool SendSegment(const Record& record, BACnetPacket& segment, const LogSite& site = {});

  // The lines logged should placing a PDU into the packet, or sending it, fail.
  struct FailureTexts {
    const char* prepare;
    const char* process;
  };
  // For an Abort, a missing `prepare` text names its reason.
  static constexpr FailureTexts kAbortTexts{nullptr, "Failed to process outgoing abort"};

  static bool Send(const Event& event, std::unique_ptr<BACnetPDU> pdu, FailureTexts texts, const LogSite& site);
  static bool SendSegmentAck(const Event& event, const Record& record, bool negative, FailureTexts texts,
                             const LogSite& site = {});
  static void SendAbort(const Event& event, uint8_t invokeId, AbortReason reason, FailureTexts texts = kAbortTexts,
                        const LogSite& site = {});
  static void AbortTransaction(const Event& event, Record& record, AbortReason reason, FailureTexts texts = kAbortTexts,
                               const LogSite& site = {});

  bool HasClock() const;
  bool IsPassed(uint64_t deadline) const;
  void StartSegmentTimer(Record& record, unsigned multiple) const;
  // A receiver waits four times as long as a sender (clause 5.4.5.2).
  void StartRequestSegmentTimer(Record& record) const { StartSegmentTimer(record, 4); }
  void StartResponseSegmentTimer(Record& record) const { StartSegmentTimer(record, 1); }

  const BACnetStackCallbacks* callbacks_ = nullptr;
  std::map<RecordKey, Record> records_;
  BACnetSourceRateLimiter strayAnswers_;
  uint32_t passCount_ = 0;
};

}  // namespace QVRBACnetStack
