// What logs and Access Points tell the event algorithms that watch them.

#include "stack/objects/access/BACnetStackAccessPoint.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using AlgorithmInputsFromObjects = ReportingFixture;

// The using-declarations sit in a struct, so the two counts become public and a test can read them
// after a run. The number of runs comes from ScriptedAlgorithm.
struct BufferReady : ScriptedAlgorithm<BACnetBufferReadyEventAlgorithm> {
  using BACnetBufferReadyEventAlgorithm::currentCount_;
  using BACnetBufferReadyEventAlgorithm::previousCount_;
};

struct AccessEventAlgorithm : ScriptedAlgorithm<BACnetAccessEventEventAlgorithm> {
  using BACnetAccessEventEventAlgorithm::accessEventTime_;
};

TEST_F(AlgorithmInputsFromObjects, ALogsAlgorithmRunsOnNewRecordsAndLearnsOfAPurge) {
  constexpr BACnetObjectIdentifier kLog{ObjectType::trendLog, 1};
  auto& trend = *device.AddObjectWithState<BACnetStackTrendLog>(1, 10u);
  trend.SetLogDeviceObjectProperty({kInput.GetObjectType(), kInput.GetInstance(), presentValue});
  trend.SetLoggingType(LoggingType::cov);
  Allow(kLog, {recordsSinceNotification});
  auto& algorithm = AttachEventAlgorithm<BufferReady>(AddReporting(kLog));

  host.Advance(5);
  EXPECT_EQ(algorithm.runs, 1);
  ChangeValue(21);
  EXPECT_EQ(algorithm.runs, 2);
  host.Read(kLog, recordsSinceNotification);
  EXPECT_EQ(algorithm.currentCount_, 2u);

  // Writing 0 purges the log, but the counts go on instead of starting again. The 2 records
  // counted so far become previousCount_, and currentCount_ moves to 3, so a purge does not look
  // like a log that ran backwards.
  EXPECT_EQ(host.Write(kLog, recordCount, "21 00"), "ok");
  EXPECT_EQ(algorithm.previousCount_, 2u);
  EXPECT_EQ(algorithm.currentCount_, 3u);
}

TEST_F(AlgorithmInputsFromObjects, AnAccessPointHandsOverItsEventAndItsFault) {
  constexpr BACnetObjectIdentifier kPoint{ObjectType::accessPoint, 1};
  auto& point = *device.AddObjectWithState<BACnetStackAccessPoint>(1);
  AddObject(kPoint);
  auto& algorithm = AttachEventAlgorithm<AccessEventAlgorithm>(AddReporting(kPoint));
  EXPECT_EQ(host.Write(kPoint, lockout, "11"), "ok");
  EXPECT_GE(algorithm.runs, 1);
  EXPECT_EQ(Encoded(algorithm.accessEventTime_), "A4 7C 05 01 03 B4 0C 00 00 00");

  // The policy is set behind the stack's back, so UpdateValue has to announce that Reliability may
  // differ; the point then goes from normal (0) to fault (1). The write below goes through the
  // stack, which finds the recovery without being told.
  point.GetSettings().activeAuthenticationPolicy = 0;
  host.stack.UpdateValue(FakeHost::kDevice, kPoint, reliability);
  EXPECT_EQ(TakeTransitions(), "0 to 1");
  EXPECT_EQ(host.Write(kPoint, activeAuthenticationPolicy, "21 01"), "ok");
  EXPECT_EQ(TakeTransitions(), "1 to 0");
}

}  // namespace
}  // namespace QVRBACnetStack
