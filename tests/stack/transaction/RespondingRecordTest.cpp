#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/apdu/FixedSizePdus.h"
#include "stack/transaction/BACnetStackRespondingStateMachineCurrentState.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

// The reassembly of a segmented request belongs to the responding transaction record, and logs as such.
TEST(RespondingRecord, ARefusedSegmentIsLoggedUnderTheRecord) {
  LogCapture log;
  RequestReassembly reassembly;
  EXPECT_FALSE(reassembly.AppendReceivedSegmentBytes(BACnetConfirmedRequestPDU{}));
  EXPECT_THAT(log.Take(), HasSubstr("::QVRBACnetStack::BACnetStackRespondingStateMachineCurrentState::"
                                    "AppendReceivedSegmentBytes() in file: "));
}

// A response segment is kept once for its sequence number; a second one for it is refused, and the timer stays.
TEST(RespondingRecord, KeepsOneSegmentForEachSequenceNumber) {
  const auto segment = [] {
    auto packet = std::make_unique<BACnetPacket>();
    packet->InsertAPDUAndTakeOwnership(std::make_unique<BACnetAbortPDU>(AbortReason::other, true, 1));
    return packet;
  };
  LogCapture log;
  BACnetStackRespondingStateMachineCurrentState record;
  EXPECT_TRUE(record.InsertSegmentAndTakeControl(3, segment(), 40));
  EXPECT_FALSE(record.InsertSegmentAndTakeControl(3, segment(), 50));
  EXPECT_FALSE(record.InsertSegmentAndTakeControl(4, std::make_unique<BACnetPacket>(), 50));
  EXPECT_EQ(record.segmentDeadline, 40u);
  EXPECT_EQ(record.response.segments.size(), 1u);
  EXPECT_FALSE(record.InsertIncomingPacketAndTakeOwnership(nullptr));
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("Duplicate sequenceNumber=[3] - a segment is already tracked for it"));
  EXPECT_THAT(lines, HasSubstr("Segment is not valid"));
  EXPECT_THAT(lines, HasSubstr("InsertIncomingPacketAndTakeOwnership() in file: "));
}

}  // namespace
}  // namespace QVRBACnetStack
