/*
 * Drives one Timer object through a fake host and checks its countdown, its state transitions and
 * the writes it refuses. The fixture gives each of the seven transitions a REAL equal to its own
 * number and points the Timer at a target property, so the list from TakeTargetWrites shows which
 * transitions happened and in what order. The clock moves when a test calls host.Advance, which
 * makes the expected times exact. The last test checks the date arithmetic for the expiration time
 * without a host.
 */
#include "ObjectTypeFixture.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::ElementsAre;

// Each transition writes its own number to the target.
class TimerTest : public ObjectTypeFixture<BACnetStackTimer> {
 protected:
  TimerTest() {
    Allow(kObject, {presentValue, timerRunning, timerState, defaultTimeout, initialTimeout, lastStateChange, updateTime,
                    expirationTime, stateChangeValues, outOfService});
    host.Serve(kObject, outOfService, false);
    state.SetReferences(device, {{FakeHost::kDevice, kTarget, presentValue}});
    for (uint32_t transition = 1; transition <= 7; ++transition) {
      BACnetTimerStateChangeValue value;
      value.SetPrimitive(BACnetPrimitiveREAL(transition));
      state.SetStateChangeValue(TimerTransition{transition}, value);
    }
    host.Run();
  }

  // The date bytes are the year less 1900, month, day and weekday: 7C 05 01 03 is Wednesday, 1 May
  // 2024. The host's clock must start at noon on that day for the comparisons to hold.
  static std::string SecondsPastNoon(uint8_t seconds) {
    return "A4 7C 05 01 03 " + Encoded(BACnetPrimitiveTIME(12, 0, seconds, 0));
  }
};

TEST_F(TimerTest, CountsDownUnlessOutOfService) {
  // 22 13 88 is 5000 ms. After 2 s there are 3000 ms (0B B8) left, and 10 s out of service take
  // nothing from them, so the expiration moves to 12 + 3 = 15 s past noon.
  Set(presentValue, "22 13 88");
  EXPECT_EQ(Read(updateTime), SecondsPastNoon(0));
  EXPECT_EQ(Read(expirationTime), SecondsPastNoon(5));
  host.Advance(2);
  host.Serve(kObject, outOfService, true);
  host.Advance(10);
  EXPECT_EQ(Read(presentValue), "22 0B B8");
  EXPECT_EQ(Read(expirationTime), SecondsPastNoon(15));

  // Two seconds back in service leave 1000 ms, so the timer still runs; five more take it past its
  // end. Initial_Timeout and Expiration_Time keep the values of the finished run, and the target
  // has seen transition 1 and then 4.
  host.Serve(kObject, outOfService, false);
  host.Advance(2);
  EXPECT_EQ(Read(timerRunning), "11");
  host.Advance(5);
  EXPECT_EQ(Read(timerState), "91 02");
  EXPECT_EQ(Read(presentValue), "21 00");
  EXPECT_EQ(Read(initialTimeout), "22 13 88");
  EXPECT_EQ(Read(lastStateChange), "91 04");
  EXPECT_EQ(Read(expirationTime), SecondsPastNoon(15));
  EXPECT_THAT(TakeTargetWrites(), ElementsAre(1, 4));
}

TEST_F(TimerTest, AResetTimerIsIdleWithTheValuesOfANewOne) {
  // Read before the timer has ever run, so it holds the encoding of a time never set, to compare
  // with after the reset.
  const std::string unspecified = Read(updateTime);
  Set(defaultTimeout, "22 03 E8");
  Set(presentValue, "22 13 88");
  EXPECT_EQ(state.GetLastStateChange(), TimerTransition::idleToRunning);

  state.Reset(device);
  const std::pair<PropertyId, std::string> kNew[] = {
      {presentValue, "21 00"},   {timerState, "91 00"},      {timerRunning, "10"},      {initialTimeout, "21 00"},
      {defaultTimeout, "21 00"}, {lastStateChange, "91 00"}, {updateTime, unspecified}, {expirationTime, unspecified},
  };
  for (const auto& [property, value] : kNew) EXPECT_EQ(Read(property), value) << static_cast<unsigned>(property);
  EXPECT_EQ(state.GetLastStateChange(), TimerTransition::none);
  EXPECT_TRUE(state.GetReferences().empty());
  const BACnetStackTimer fresh;
  for (uint32_t transition = 1; transition <= 7; ++transition) {
    EXPECT_EQ(Encoded(*state.GetStateChangeValue(TimerTransition{transition})),
              Encoded(*fresh.GetStateChangeValue(TimerTransition{transition})));
  }
}

TEST_F(TimerTest, EachWriteMakesItsTransitionOrNone) {
  const std::pair<PropertyId, const char*> writes[] = {
      {presentValue, "21 00"}, {timerRunning, "10"}, {timerState, "91 00"},    // idle already
      {presentValue, "21 64"}, {timerRunning, "11"}, {presentValue, "21 00"},  // 1, 3, 5
      {timerRunning, "10"},    {timerRunning, "11"}, {timerRunning, "10"},     // none, 7, 5
      {timerState, "91 00"},   {timerRunning, "11"}, {timerState, "91 00"},    // 6, 1, 2
  };
  // The lower limit matters to the writes of Timer_Running, which bring no timeout of their own:
  // with the default still 0, they start at 50 ms.
  state.SetTimeoutRange(50, 200);
  for (const auto& [property, value] : writes) Set(property, value);
  EXPECT_THAT(TakeTargetWrites(), ElementsAre(1, 3, 5, 7, 5, 6, 1, 2));
  EXPECT_EQ(Read(initialTimeout), "21 32");  // Default_Timeout 0, raised to the minimum
  EXPECT_EQ(Read(expirationTime), "A4 FF FF FF FF B4 FF FF FF FF");

  // 08 is the no-value choice, so this start makes transition 1 but leaves the target alone. It
  // also shows that a default inside the range, 200 ms (C8), is used unchanged.
  state.SetStateChangeValue(TimerTransition::idleToRunning, Decoded<BACnetTimerStateChangeValue>("08"));
  Set(defaultTimeout, "21 C8");
  Set(timerRunning, "11");
  EXPECT_EQ(Read(presentValue), "21 C8");
  EXPECT_THAT(host.writes, testing::IsEmpty());
}

// The host's set callbacks take primitives only: a date-time or lighting command is offered and refused with a line.
TEST_F(TimerTest, WritesTheValueOfEveryArmButNoValue) {
  const std::pair<const char*, std::vector<float>> cases[] = {
      {"1E 44 40 A0 00 00 1F", {5}},  // a constructed value, written as its content
      {"2E A4 7C 05 01 03 B4 0C 00 00 00 2F", {}},
      {"3E 09 01 3F", {}},
  };
  for (const auto& [entry, written] : cases) {
    state.SetStateChangeValue(TimerTransition::idleToRunning, Decoded<BACnetTimerStateChangeValue>(entry));
    // Back to idle, so that the next start is transition 1 again. From the second case on this
    // step itself writes a 2, which is why the target writes and the log are emptied after it.
    Set(timerState, "91 00");
    TakeTargetWrites();
    log.Take();
    Set(defaultTimeout, "21 C8");
    Set(timerRunning, "11");
    const std::string lines = log.Take();
    EXPECT_EQ(TakeTargetWrites(), written) << entry;
    if (written.empty()) {
      EXPECT_THAT(lines, testing::HasSubstr("unsupported local datatype")) << entry;
    }
  }
}

TEST_F(TimerTest, RefusesWhatIsOutOfRangeOrItsOwn) {
  state.SetTimeoutRange(50, 200);
  // 31 and C9 are 49 and 201, one step outside the range of 50 to 200.
  ExpectRefused({
      {presentValue, "21 31", "error 2/37"},
      {presentValue, "21 C9", "error 2/37"},
      {defaultTimeout, "21 00", "error 2/37"},
      {timerState, "91 02", "error 2/37"},
      {updateTime, SecondsPastNoon(1), "error 2/40"},
      {stateChangeValues, "08", "error 2/40", 1},
  });
  EXPECT_EQ(Read(stateChangeValues, 0), "21 07");
  EXPECT_EQ(Read(stateChangeValues, 7), Real(7));
  EXPECT_EQ(Read(stateChangeValues, 8), "error 2/42");
}

TEST(TimerExpiration, CarriesIntoTheDateWhenThereIsOne) {
  const auto after = [](const char* start, uint32_t milliseconds) {
    return Encoded(BACnetStackTimer::AddMilliseconds(Decoded<BACnetDateTime>(start), milliseconds));
  };
  // 59.50 s + 1.519 s is 61.019 s, cut to hundredths as 1.01 s of the next day, which is also the
  // next year. An unspecified date stays so while the time wraps. Year byte FE is the last real
  // one, since FF means unspecified, so passing its end makes the whole result unspecified.
  EXPECT_EQ(after("A4 7C 0C 1F 02 B4 17 3B 3B 32", 1519), "A4 7D 01 01 03 B4 00 00 01 01");
  EXPECT_EQ(after("A4 FF FF FF FF B4 17 3B 3B 32", 1500), "A4 FF FF FF FF B4 00 00 01 00");
  EXPECT_EQ(after("A4 FE 0C 1F FF B4 17 3B 3B FF", 1000), "A4 FF FF FF FF B4 FF FF FF FF");
}

}  // namespace
}  // namespace QVRBACnetStack
