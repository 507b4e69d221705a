#pragma once

#include <map>
#include <memory>

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/transaction/DataAttributes.h"
#include "stack/transaction/Deadline.h"
#include "stack/transaction/PeerKeys.h"

namespace QVRBACnetStack {

// One segmented answer, as far as it has come.
struct ReceivedSegmentedResponseValue {
  static constexpr size_t kMaxLength = 65000;

  bool AppendSegmentBytes(const BACnetComplexACKPDU& segment);

  BACnetComplexACKPDU accumulator;
  DataAttributes attributes;  // of the first segment
  uint8_t lastSequenceNumber = 0;
  uint32_t segmentCount = 0;
  Deadline deadline;
};

// Puts together the segmented answers to our requests (clause 5.4.4.4, SEGMENTED_CONF). It sends nothing: the caller
// answers the peer by what became of each segment.
class BACnetStackReceivedSegmentedResponses {
 public:
  static constexpr size_t kMaxReassemblies = 64;

  enum class Result : uint8_t { dropped, outOfOrder, accepted, complete, unexpected, overflow, inconsistent };

  struct Outcome {
    Result result = Result::dropped;
    uint8_t lastSequenceNumber = 0;                       // when out of order
    std::unique_ptr<BACnetConfirmedServiceACK> ack = {};  // when complete, unless it does not decode
  };

  // Fewer than two segments means any number.
  void SetLimits(uint32_t waitMilliseconds, uint32_t maxSegments);
  Outcome ProcessIncomingSegment(const SentConfirmedRequestKey& key, const BACnetComplexACKPDU& segment, Instant now,
                                 const DataAttributes& attributes);
  // The peer missed our last Segment-ACK of an answer that has just been completed.
  bool IsDuplicateFinalSegment(const SentConfirmedRequestKey& key, uint8_t sequenceNumber, Instant now);
  bool AbandonResponse(const SentConfirmedRequestKey& key) { return reassemblies_.erase(key) != 0; }
  // Drops one answer whose segments have stopped coming, and then answers true.
  bool Loop(const BACnetStackCallbacks& callbacks);
  void Clear() { *this = {}; }

 private:
  static constexpr size_t kMaxCompleted = 32;

  struct Completed {
    uint8_t lastSequenceNumber = 0;
    uint64_t expiry = 0;
  };

  Result StartReassembly(const SentConfirmedRequestKey& key, const BACnetComplexACKPDU& segment,
                         const DataAttributes& attributes);
  Result ContinueReassembly(ReceivedSegmentedResponseValue& reassembly, const BACnetComplexACKPDU& segment,
                            const DataAttributes& attributes) const;
  void RememberCompleted(const SentConfirmedRequestKey& key, uint8_t lastSequenceNumber, Instant now);

  std::map<SentConfirmedRequestKey, ReceivedSegmentedResponseValue> reassemblies_;
  std::map<SentConfirmedRequestKey, Completed> completed_;
  uint32_t waitMilliseconds_ = 5000;
  uint32_t maxSegments_ = 0;
};

}  // namespace QVRBACnetStack
