#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

// What the data link answers to a stray answer segment, and fails to send, is logged under the APDU processing.
TEST(ClientAnswerLog, AnAnswerThatCannotBeSentIsLoggedUnderTheApduProcessing) {
  FakeHost host;
  host.AddIpDevice();
  LogCapture log;
  host.sendsFail = true;
  host.Ask("3C 07 00 01 0C 0C 02 00 00 01");
  EXPECT_THAT(log.Take(), HasSubstr("::QVRBACnetStack::BACnetDataLink::ProcessAPDU() in file: "));
}

}  // namespace
}  // namespace QVRBACnetStack
