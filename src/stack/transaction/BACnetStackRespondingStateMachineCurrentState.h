#pragma once

#include <map>
#include <memory>
#include <optional>

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/transaction/DataAttributes.h"
#include "stack/transaction/Responder.h"

namespace QVRBACnetStack {

// Clause 5.4.5.
enum class RespondingState : uint8_t { idle, segmentedRequest, awaitResponse, segmentedResponse };

// A request that is arriving in segments.
struct RequestReassembly {
  static constexpr size_t kMaxLength = 65000;

  bool AppendReceivedSegmentBytes(const BACnetConfirmedRequestPDU& segment);
  bool IsConsistentSegment(const BACnetConfirmedRequestPDU& segment, const DataAttributes& segmentAttributes) const;
  bool IsDuplicateInRequestWindow(uint8_t sequenceNumber) const;
  // Null when it does not decode; the accumulator then holds the pending answer.
  std::unique_ptr<BACnetConfirmedRequestPDU> TakeAssembledReceivedRequestPDU();

  BACnetConfirmedRequestPDU accumulator;
  DataAttributes attributes;  // of the first segment
  uint32_t segmentCount = 0;
  uint8_t lastSequenceNumber = 0;
  uint8_t initialSequenceNumber = 0;  // the last of the window before
  uint8_t actualWindowSize = 0;
  uint8_t duplicateCount = 0;
};

// An answer that is leaving in segments. There are at most 255, so their sequence numbers never wrap.
struct SegmentedResponse {
  bool IsInResponseWindow(uint8_t sequenceNumber) const;
  void AcknowledgeSegmentsUpTo(uint8_t sequenceNumber);
  size_t RemainingSegments() const { return segmentCount - acknowledgedCount; }

  std::unique_ptr<BACnetPacket> packet;
  std::map<uint8_t, std::unique_ptr<BACnetPacket>> segments;
  size_t segmentLength = 0;
  size_t segmentCount = 0;
  size_t acknowledgedCount = 0;
  uint8_t windowFirst = 0;
  uint8_t proposedWindowSize = 0;
  uint8_t actualWindowSize = 1;
  uint32_t retries = 0;
};

// One transaction in which a local device answers.
struct BACnetStackRespondingStateMachineCurrentState {
  void SetServices(const Responder& answering, const BACnetNetworkParameters& ofRequest);
  // The request as it came, without its APDU, to address an Abort when the answer is late. Replaces the one kept.
  bool InsertIncomingPacketAndTakeOwnership(std::unique_ptr<BACnetPacket> packet);
  // Keeps a response segment until it is acknowledged, and restarts the segment timer at `deadline`. A segment that
  // is not valid, or whose sequence number is kept already, is refused and deleted.
  bool InsertSegmentAndTakeControl(uint8_t sequenceNumber, std::unique_ptr<BACnetPacket> segment, uint64_t deadline);
  // Made when it is first asked for, and kept until it is acknowledged. Null when it cannot be made; a segment that
  // cannot be kept is reported as the caller's.
  BACnetPacket* GetSegment(uint8_t sequenceNumber, const LogSite& site = {});
  void Reset() { *this = {}; }

  RespondingState state = RespondingState::idle;
  std::optional<uint8_t> invokeId;
  std::optional<Responder> responder;
  BACnetNetworkParameters parameters;  // of the request
  std::unique_ptr<BACnetPacket> requestPacket;
  // In the host's seconds; 0 for none.
  uint64_t answerDeadline = 0;
  uint64_t segmentDeadline = 0;
  RequestReassembly request;
  SegmentedResponse response;
};

}  // namespace QVRBACnetStack
