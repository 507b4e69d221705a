/*
 * Tests a binary lighting output through commands at different priorities. Two host hooks record
 * what happens: outputs lists the physical states passed to the host, and blinks the priority of
 * each warning. Comparing the lists at the end of a test therefore also proves that no extra
 * switching or blinking took place.
 */
#include "LightFixture.h"
#include "stack/objects/lighting/BACnetStackBinaryLightingOutput.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using enum PropertyId;

class BinaryLightingOutputTest : public LightFixture<BACnetStackBinaryLightingOutput> {
 protected:
  static constexpr const char *kOff = "91 00", *kOn = "91 01", *kWarn = "91 02", *kWarnOff = "91 03",
                              *kWarnRelinquish = "91 04", *kStop = "91 05", *kToggle = "91 06";

  BinaryLightingOutputTest() {
    host.callbacks.HookBinaryLightingOutputValue = [this](uint32_t, uint32_t, uint8_t on) { outputs.push_back(on); };
    host.callbacks.HookBinaryLightingOutputWrite = [this](uint32_t, uint32_t, uint8_t at) { blinks.push_back(at); };
  }

  std::vector<int> outputs;
};

TEST_F(BinaryLightingOutputTest, SwitchesByPriorityAndPolarity) {
  // The toggle at 8 leaves no value in its slot, as 5 governs. Reversing the polarity turns the
  // physical output to 0 while Present_Value stays on; toggling at 5 to off then makes it 1.
  Command(kOn, 5);
  Command(kToggle, 8);
  Command(kStop, 5);
  EXPECT_EQ(Slot(8), "00");
  EXPECT_EQ(Write(presentValue, "91 07"), "error 2/37");
  EXPECT_EQ(Write(relinquishDefault, kWarn), "error 2/37");
  Set(polarity, "91 01");
  EXPECT_EQ(Read(presentValue), kOn);
  Command(kToggle, 5);
  EXPECT_EQ(Slot(5), kOff);
  EXPECT_THAT(outputs, ElementsAre(1, 0, 1));
  EXPECT_EQ(Read(feedbackValue), "error 2/32");
}

TEST_F(BinaryLightingOutputTest, WarnsBeforeItGoesDark) {
  WarnForFiveSeconds();
  Command(kOn, 8);
  // A warning at 9 does nothing beneath the command at 8. The stop cancels the pending switch-off,
  // so 6 s later the light is still on. The new warning then lasts 5000 ms exactly.
  Command(kWarn, 9);
  Command(kWarn, 8);
  Command(kWarnOff, 8);
  Command(kStop, 8);
  Wait(6000);
  Command(kWarnRelinquish, 8);
  Wait(4999);
  EXPECT_EQ(Read(egressActive), "11");
  EXPECT_THAT(outputs, ElementsAre(1));
  Wait(1);
  EXPECT_EQ(Slot(8), "00");
  EXPECT_THAT(outputs, ElementsAre(1, 0));

  // Over a light that stays on there is nothing to warn of; a higher command ends the wait.
  Command(kOn, 10);
  Command(kOn, 8);
  Command(kWarnRelinquish, 8);
  EXPECT_EQ(Slot(8), "00");
  // The command at 3 ends this wait early, and slot 10 takes its off at once.
  Command(kWarnOff, 10);
  Command(kOn, 3);
  EXPECT_EQ(Slot(10), kOff);
  EXPECT_THAT(blinks, ElementsAre(8, 8, 8, 10));
}

// A priority outside 1..16 is refused where a slot would be written; a stop, which writes none, is no refusal.
TEST_F(BinaryLightingOutputTest, APriorityOutOfRangeIsRefusedByTheSlotWrite) {
  ExpectRefusedBySlotWriters<BinaryLightingPV>(
      {
          {BinaryLightingPV::on, "BACnetStackBinaryLightingOutput::WriteArraySlotPV"},
          {std::nullopt, "BACnetStackBinaryLightingOutput::WriteArraySlotNull"},
          {BinaryLightingPV::stop, nullptr},
      },
      "binary lighting output priority=[17] is out of range");
}

TEST_F(BinaryLightingOutputTest, CountsStrikesAndBurningTime) {
  Set(relinquishDefault, kOn);  // its initial state
  // Two burns of 1600 ms make 3200 ms, counted as 3 s; dropping the fraction after each burn would
  // give 2.
  for (int cycle = 0; cycle < 2; ++cycle) {
    Wait(1600);
    Command(kOff, 8);
    Wait(10'000);
    Command("00", 8);
  }
  EXPECT_EQ(Read(strikeCount), "21 02");
  EXPECT_EQ(Read(elapsedActiveTime), "21 03");

  for (const auto& [counter, time] :
       {std::pair(strikeCount, timeOfStrikeCountReset), {elapsedActiveTime, timeOfActiveTimeReset}}) {
    // These counters accept zero alone, and a refused write leaves the reset time unspecified.
    EXPECT_EQ(Write(counter, "21 05"), "error 2/37");
    EXPECT_EQ(Read(time), "A4 FF FF FF FF B4 FF FF FF FF");
    Set(counter, "21 00");
    EXPECT_EQ(Read(counter), "21 00");
    EXPECT_EQ(Read(time), "A4 7C 05 01 03 B4 0C 00 00 00");
  }
}

}  // namespace
}  // namespace QVRBACnetStack
