#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "stack/enums/EventEnums.h"
#include "stack/network/BACnetPacket.h"
#include "stack/transaction/Deadline.h"
#include "stack/transaction/PeerKeys.h"

namespace QVRBACnetStack {

// The window of a request that is being sent in segments (clause 5.4.4.2).
struct SegmentWindow {
  bool Contains(uint8_t sequenceNumber) const {
    return static_cast<uint8_t>(sequenceNumber - firstSequenceNumber) < size;
  }

  uint8_t firstSequenceNumber = 0;
  uint8_t size = 1;
  uint8_t retries = 0;
  bool holdsFinalSegment = false;
  std::map<uint32_t, std::shared_ptr<BACnetPacket>> segments;  // by their place in the request, which does not wrap
};

// A confirmed request that awaits its answer.
struct SentConfirmedRequestValue {
  // Clause 5.4.4.
  enum class State : uint8_t { awaitConfirmation, segmentedRequest, segmentedConfirmation };

  // Another way to a BACnet/SC peer: through the hub, for a request that went over a direct connection.
  struct Reroute {
    ConnectionString connection;
    InlineOctets<kScVmacLength> vmac;
  };

  State state = State::awaitConfirmation;
  std::vector<uint8_t> frame;  // exactly as it was sent
  uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;
  std::optional<uint32_t> deviceInstance;  // of the sender
  std::optional<Reroute> reroute;

  Deadline deadline;
  uint32_t timeoutMilliseconds = 0;
  uint8_t retryLimit = 0;
  uint8_t retriesLeft = 0;
  uint16_t sendFailures = 0;  // in a row; wide enough to pass the largest retry limit

  bool internal = false;  // it belongs to a procedure of the stack, and the host is not told of its timeout
  uint32_t ownerId = 0;   // 0 for none
  bool datatypeRefusalsSucceed = false;
  bool datatypeRefused = false;
  Reliability result = Reliability::communicationFailure;

  // Only for a request that goes in segments
  std::unique_ptr<BACnetPacket> segmentedPacket;
  std::shared_ptr<BACnetPacket> firstSegment;  // as it was sent: a clone would lack its BACnet/SC header
  SegmentWindow window;
  uint8_t proposedWindowSize = 0;
  uint32_t segmentTimeoutMilliseconds = 0;
  Deadline segmentDeadline;
};

// The client side of the transaction state machine (clause 5.4.4): it keeps every confirmed request that we sent until
// its answer comes, and sends it again until its retries are spent.
class BACnetStackSentConfirmedRequests {
 public:
  using Key = SentConfirmedRequestKey;
  using Request = SentConfirmedRequestValue;

  static constexpr size_t kMaxRequestsPerPeer = 256;

  enum class InsertResult : uint8_t { recorded = 0, incomplete = 1, peerLimit = 3, outOfMemory = 4, duplicate = 5 };

  struct Timing {
    uint32_t timeoutMilliseconds = 0;
    uint8_t retries = 0;
  };

  // The table's ways out into the rest of the stack. Each may be empty.
  struct Hooks {
    std::function<bool()> canTransmit;
    // Answers the octets sent, or nothing to leave the frame to the host's send callback.
    std::function<std::optional<size_t>(Octets frame, Octets connection, uint32_t networkPort, bool broadcast)>
        transmit;
    std::function<bool(Octets frame)> deliverInternally;
    // Writes the frame anew for the other way, and answers its length; 0 while the first way still works.
    std::function<size_t(Octets connection, const Request::Reroute& reroute, Octets frame, MutableOctets output)>
        reroute;
    std::function<bool(uint32_t deviceInstance)> mayInitiate;
    std::function<void(uint32_t ownerId, Reliability result)> completed;
  };

  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // Times out or resends at most one request, and answers whether it did.
  bool Loop(const BACnetStackCallbacks& callbacks);

  // A request's life

  InsertResult InsertRequest(const Key& key, Octets frame, Timing timing, Instant now, uint32_t networkPortInstance);
  // Tells its owner: success when `acknowledged`, else the request's result. False when there is no such request.
  bool CompleteRequest(const Key& key, bool acknowledged);
  // Tells nobody. The data-link type is not compared.
  bool RemoveRequest(const Key& key);

  Request* FindRequest(const Key& key);
  bool IsEmpty() const { return requests_.empty(); }
  bool IsRequestOutstanding(const Key& key) const { return requests_.contains(key); }
  // Prefers a request that went, or may go, over `connectionString`.
  std::optional<Key> FindRequestToScVmac(uint8_t invokeId, Octets vmac, Octets connectionString = {}) const;
  // An answer came through a router to a request that was broadcast for want of one: it now belongs to that router.
  bool AdoptRelayedAnswer(const Key& answer);

  bool SetDeviceInstance(const Key& key, uint32_t deviceInstance);
  void RenumberDevice(uint32_t oldInstance, uint32_t newInstance);
  // An empty connection clears it.
  bool SetRerouteAddress(const Key& key, Octets connection, Octets vmac);

  // Owners. TrackRequest, MarkInternal and DropInternalTimeout do not compare the data-link type.

  bool TrackRequest(const Key& key, uint32_t ownerId, bool datatypeRefusalsSucceed);
  void SetResult(const Key& key, Reliability result);
  void MarkDatatypeRefused(const Key& key);
  static Reliability ErrorToResult(ErrorClass errorClass, ErrorCode code);
  bool MarkInternal(const Key& key);
  // The internal requests that ended without an answer, oldest first.
  std::optional<Key> TakeInternalTimeout();
  bool DropInternalTimeout(const Key& key);

  // Segments

  bool StartSegmentedRequest(const Key& key, std::unique_ptr<BACnetPacket> packet, SegmentWindow window,
                             uint8_t proposedWindowSize, uint32_t segmentTimeoutMilliseconds, Instant now);
  // These two start the segment timer anew.
  bool AdvanceSegmentWindow(const Key& key, SegmentWindow window, Instant now);
  bool RestartSegmentTimer(const Key& key, Instant now);
  // Every segment is acknowledged, and the request awaits its answer.
  bool FinishSegmentedRequest(const Key& key, Instant now);
  bool AwaitSegmentedAnswer(const Key& key, Instant now, uint32_t timeoutMilliseconds);

 private:
  using Requests = std::map<Key, Request>;

  Requests::iterator FindByAddress(const Key& key);
  void Rekey(const Key& from, const Key& to);

  bool CanRun(const BACnetStackCallbacks& callbacks);
  bool ReportMissingCallback(const char* text, const LogSite& site = {});
  static bool IsExpired(Request& request, Instant now);
  bool MayRetry(const Request& request) const;
  void EndWithoutAnswer(const Key& key, const Request& request, const BACnetStackCallbacks& callbacks);
  bool ResendFrame(const Key& key, Request& request, Instant now, const BACnetStackCallbacks& callbacks);
  std::optional<bool> ResendRerouted(const Key& key, Request& request, const BACnetStackCallbacks& callbacks);
  bool RestartSegmentedTransfer(const Key& key, Request& request, Instant now, const BACnetStackCallbacks& callbacks);
  bool RetransmitWindow(const Key& key, Request& request, Instant now, const BACnetStackCallbacks& callbacks);
  void RekeyReroutedRequest(const Key& key, Request& request, Octets frame);
  bool SendRouted(Octets frame, Octets connection, uint32_t networkPort, const BACnetStackCallbacks& callbacks);

  Hooks hooks_;
  Requests requests_;
  std::optional<Key> lastExpired_;  // the next Loop goes on behind it
  std::deque<Key> internalTimeouts_;
  bool missingCallbackReported_ = false;
};

}  // namespace QVRBACnetStack
