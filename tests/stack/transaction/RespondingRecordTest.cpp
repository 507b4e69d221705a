#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace QVRBACnetStack
