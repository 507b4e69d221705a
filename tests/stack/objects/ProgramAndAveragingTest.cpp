/*
 * Tests how a Program object settles change requests and how an Averaging object samples and
 * computes, through a peer's reads and writes and the setters on the object's own side. A program
 * request settles at once or waits for SettleState, depending on the host's hook. An averaging
 * sample is taken when the clock reaches the next point of a grid, spaced by window interval over
 * window samples, so a test serves the value first and advances the clock after it.
 */
#include <cmath>

#include "ObjectTypeFixture.h"
#include "stack/objects/control/BACnetStackAveraging.h"
#include "stack/objects/control/BACnetStackProgram.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;

class ProgramTest : public ObjectTypeFixture<BACnetStackProgram> {
 protected:
  ProgramTest() { Allow(kObject, {programState, reasonForHalt, descriptionOfHalt}); }
};

TEST_F(ProgramTest, SettlesEveryRequestThatTheHostDoesNotTake) {
  // By state, after load, run, halt, restart and unload.
  constexpr uint8_t kNextState[6][5] = {{2, 2, 0, 2, 0}, {1, 1, 1, 1, 0}, {2, 2, 4, 2, 0},
                                        {3, 3, 4, 3, 0}, {2, 2, 4, 2, 0}, {5, 5, 5, 5, 5}};
  for (uint32_t from = 0; from < 6; ++from) {
    for (uint32_t request = 1; request <= 5; ++request) {
      SCOPED_TRACE(testing::Message() << "state " << from << ", request " << request);
      // Each round is seeded with reason 2 and description A, so that a kept pair can be told from
      // a rewritten one. Halting a running program (2 to 4) gives reason 3 and an empty text;
      // halting a halted one changes no state and keeps 2 and A.
      ASSERT_TRUE(state.SettleState(ProgramState{from}, ProgramError::internal, "A"));
      Set(programChange, "91 0" + std::to_string(request));

      const uint32_t next = kNextState[from][request - 1];
      EXPECT_EQ(Read(programState), "91 0" + std::to_string(next));
      EXPECT_EQ(Read(programChange), "91 00");
      EXPECT_EQ(Read(outOfService), next == 0 ? "11" : "10");
      EXPECT_EQ(Read(reasonForHalt), next == from ? "91 02" : next == 4 ? "91 03" : "91 00");
      EXPECT_EQ(Read(descriptionOfHalt), next == from ? "72 00 41" : "71 00");
    }
  }
}

TEST_F(ProgramTest, ARequestThatTheHostTakesIsPendingUntilItSettles) {
  // The hook takes request 1 alone, which then stays in programChange; request 2 further down is
  // settled by the stack itself.
  host.callbacks.HookProgramChange = [](uint32_t, uint32_t, uint32_t request) { return request == 1; };
  Set(programChange, "91 01");
  ExpectRefused({
      {programChange, "91 00", "error 1/139"},
      {programChange, "91 06", "error 2/37"},
      {programState, "91 02", "error 2/40"},
  });
  // Each call breaks one limit: states end at 5, reason 63 is refused where 64 is taken, and 256
  // characters are too long. A refused call leaves the request pending.
  EXPECT_FALSE(state.SettleState(ProgramState{6}, ProgramError::normal, ""));
  EXPECT_FALSE(state.SettleState(ProgramState::halted, ProgramError{63}, ""));
  EXPECT_FALSE(state.SettleState(ProgramState::halted, ProgramError::other, std::string(256, 'x')));
  EXPECT_EQ(Read(programChange), "91 01");

  EXPECT_TRUE(state.SettleState(ProgramState::halted, ProgramError{64}, ""));
  Set(programChange, "91 02");
  EXPECT_EQ(Read(programState), "91 02");
}

// Six samples a minute, from noon on.
class AveragingTest : public ObjectTypeFixture<BACnetStackAveraging> {
 protected:
  // 60 seconds over 6 samples is one every 10. The run at noon starts the grid without taking a
  // sample, so the first is due at 12:00:10.
  AveragingTest() {
    Allow(kObject, {varianceValue, minimumValueTimestamp, maximumValueTimestamp, objectPropertyReference});
    state.SetWindow(60, 6);
    state.SetObjectPropertyReference({kTarget.GetObjectType(), 9, presentValue, {}, FakeHost::kDevice});
    host.Serve(kTarget, presentValue, 1.0f);
    host.Run();
  }

  void Sample(FakeHost::Value value) {
    host.Serve(kTarget, presentValue, value);
    host.Advance(10);
  }

  // The seconds from now at which the samples of the coming seconds are taken.
  std::vector<int> SampleTimes(int seconds) {
    // A sample shows as a change of the attempted count, which stands still once the window is
    // full. A caller can therefore see no more samples than the window still has room for.
    std::vector<int> times;
    for (int second = 1; second <= seconds; ++second) {
      const std::string before = Read(attemptedSamples);
      host.Advance(1);
      if (Read(attemptedSamples) != before) times.push_back(second);
    }
    return times;
  }
};

TEST_F(AveragingTest, KeepsStatisticsOverTheValidSamplesOfTheWindow) {
  Sample(ErrorCode::valueNotInitialized);
  EXPECT_EQ(Read(minimumValue), Real(INFINITY));
  EXPECT_EQ(Read(maximumValue), Real(-INFINITY));
  EXPECT_EQ(Read(averageValue), "44 7F C0 00 00");
  EXPECT_EQ(Read(minimumValueTimestamp), "A4 FF FF FF FF B4 FF FF FF FF");

  // Taken from 12:00:20 on, these push the error and the 100 out of the window of six. Of 2, 6, 2,
  // NAN, 6 and INFINITY four are valid: the mean is 16 / 4 = 4, and each lies 2 away, so the
  // variance is 4. The minimum 2 occurs at 12:00:30 and 12:00:50 and keeps the earlier time.
  for (const float value : {100.0f, 2.0f, 6.0f, 2.0f, NAN, 6.0f, INFINITY}) Sample(value);
  EXPECT_EQ(Read(attemptedSamples), "21 06");
  EXPECT_EQ(Read(validSamples), "21 04");
  EXPECT_EQ(Read(averageValue), Real(4));
  EXPECT_EQ(Read(varianceValue), Real(4));
  EXPECT_EQ(Read(maximumValue), Real(6));
  EXPECT_EQ(Read(minimumValueTimestamp), "A4 7C 05 01 03 B4 0C 00 1E 00");

  ExpectRefused({
      {attemptedSamples, "21 05", "error 2/37"},
      {windowSamples, "21 00", "error 2/37"},
      {windowSamples, "22 03 E9", "error 2/37"},
      {objectPropertyReference, "0C 00 80 00 08 19 55", "error 2/40"},
  });
  EXPECT_EQ(Read(validSamples), "21 04");
  // Unlike the 5 refused above, 0 is accepted, and it empties the window.
  Set(attemptedSamples, "21 00");
  EXPECT_EQ(Read(validSamples), "21 00");
}

TEST_F(AveragingTest, StaysOnItsGridAndFollowsAClockThatWentBack) {
  // Missed points are not made up: one sample is taken at 35 seconds, and the next fall on 40 and
  // 50, which is 5 and 15 seconds on.
  host.now += 35;
  host.Run();
  EXPECT_EQ(Read(attemptedSamples), "21 01");
  EXPECT_THAT(SampleTimes(20), testing::ElementsAre(5, 15));
  // Going back starts a new grid at the new time; the old one would have given 5 and 15 again.
  host.now -= 3600;
  host.Run();
  EXPECT_THAT(SampleTimes(20), testing::ElementsAre(10, 20));

  // 10 seconds over 4 samples is 2.5, cut to whole seconds: 2, 5, 7, 10. An interval of 0 samples
  // every second.
  Set(windowSamples, "21 04");
  Set(windowInterval, "21 0A");
  EXPECT_THAT(SampleTimes(10), testing::ElementsAre(2, 5, 7, 10));
  Set(windowInterval, "21 00");
  EXPECT_THAT(SampleTimes(3), testing::ElementsAre(1, 2, 3));
}

TEST_F(AveragingTest, SamplesWhateverFitsARealInItsOwnDevice) {
  // 1e39 exceeds the largest float and text is not converted, so both samples are invalid and the
  // average is NAN. Setting a reference drops the earlier samples, so each average rests on one
  // value.
  const std::tuple<ObjectType, FakeHost::Value, float> cases[] = {
      {ObjectType::binaryValue, FakeHost::Enumerated{1}, 1},
      {ObjectType::integerValue, int32_t{-7}, -7},
      {ObjectType::largeAnalogValue, 1e39, NAN},
      {ObjectType::characterstringValue, std::string("3"), NAN},
  };
  for (const auto& [type, value, average] : cases) {
    device.AddObject({type, 1});
    host.Serve({type, 1}, presentValue, value);
    state.SetObjectPropertyReference({type, 1, presentValue});
    host.Advance(11);
    EXPECT_EQ(Read(averageValue), Real(average)) << unsigned(type);
  }

  // A reference to another device still counts as an attempt, but gives no valid sample and is
  // logged.
  state.SetObjectPropertyReference({kTarget.GetObjectType(), 9, presentValue, {}, 500});
  log.Take();
  host.Advance(11);
  EXPECT_EQ(Read(attemptedSamples), "21 01");
  EXPECT_EQ(Read(validSamples), "21 00");
  EXPECT_EQ(ReporterOf(log.Take(), "averaging of remote device objects"),
            "QVRBACnetStack::BACnetDBDevice::RunAveraging");
}

// Until its owner sets it, the reference names no object, and each sample it gives is invalid.
TEST_F(AveragingTest, AReferenceNotYetSetReadsAsNoInstance) {
  const BACnetObjectIdentifier fresh{ObjectType::averaging, 2};
  device.AddObjectWithState<BACnetStackAveraging>(fresh.GetInstance())->SetWindow(60, 6);
  EXPECT_EQ(host.Read(fresh, objectPropertyReference), "0C 00 3F FF FF 19 55");
  host.Advance(11);
  EXPECT_EQ(host.Read(fresh, attemptedSamples), "21 01");
  EXPECT_EQ(host.Read(fresh, validSamples), "21 00");
}

TEST_F(AveragingTest, TheReferenceFollowsItsDevice) {
  // The reference names its own device by number, so it has to change along with it: 01 F4 is 500.
  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 500));
  EXPECT_EQ(Read(objectPropertyReference), "0C 00 80 00 09 19 55 3C 02 00 01 F4");
}

}  // namespace
}  // namespace QVRBACnetStack
