/*
 * Drives one Lighting Output through a fake host and checks how its level follows the commands
 * written to it. Commands arrive as writes to Present_Value at a priority (Dim, Command) or as
 * encoded lighting commands (Order); Wait then moves time on in milliseconds, so that fades, ramps
 * and egress periods advance. Results are read back as encoded properties, or from the levels and
 * blinks that the host's callbacks recorded. The steps of a test build on one another, so moving
 * one changes the values expected after it.
 */
#include <cmath>

#include "LightFixture.h"
#include "stack/objects/lighting/BACnetStackLightingOutput.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using enum PropertyId;

// Field replaces the first two characters of this text, the application tag octet 44, with a
// context tag of the same length: 50 is "44 42 48 00 00" and Field(1, 50) is "1C 42 48 00 00". A
// tag must therefore be a single digit.
std::string Real(float value) { return Encoded(BACnetPrimitiveREAL(value)); }
// A REAL under a context tag.
std::string Field(int tag, float value) { return std::to_string(tag) + "C" + Real(value).substr(2); }

class LightingOutputTest : public LightFixture<BACnetStackLightingOutput> {
 protected:
  LightingOutputTest() {
    host.callbacks.HookLightingOutputValue = [this](uint32_t, uint32_t, double level) { levels.push_back(level); };
    host.callbacks.HookLightingOutputWrite = [this](uint32_t, uint32_t, uint8_t at) { blinks.push_back(at); };
  }

  void Dim(float level, uint8_t at) { Command(Real(level), at); }
  void Order(std::string_view command) { Set(lightingCommand, command); }
  // The tracked level moves during a fade or ramp, while Present_Value already reads as the
  // target.
  float Level() const { return light.GetTrackingValue(); }

  std::vector<double> levels;
};

TEST_F(LightingOutputTest, FollowsThePriorityArrayAndTellsTheHostOfEachLevel) {
  Set(relinquishDefault, Real(10));
  // Above 0 but below 1, so the light goes to its least level: the host hears 1, not 0.5.
  Dim(0.5f, 10);
  Dim(60, 8);
  // Priority 9 ranks below 8, so 70 waits in its slot and the host hears of it only when slot 8 is
  // relinquished.
  Dim(70, 9);
  EXPECT_EQ(Read(presentValue), Real(60));
  EXPECT_EQ(Read(trackingValue), Real(60));
  EXPECT_EQ(Read(currentCommandPriority), "21 08");
  Command("00", 8);
  Dim(0, 9);
  EXPECT_EQ(Read(lastOnValue), Real(70));
  Command("00", 9);
  Command("00", 10);
  EXPECT_THAT(levels, ElementsAre(10, 1, 60, 70, 0, 1, 10));
}

TEST_F(LightingOutputTest, RefusesWhatIsOutOfRangeAndStaysAsItWas) {
  // For each property, a value that it takes and then values refused as out of range (2/37). Times
  // are in milliseconds: 05 26 5C 00 is 86400000, a whole day, and 63 is 99, one short of the
  // least fade of 100.
  const struct {
    PropertyId property;
    std::string taken;
    std::vector<std::string> refused;
  } cases[] = {
      {presentValue, Real(100), {Real(-8), Real(-1.5f), Real(100.5f), Real(NAN)}},
      {relinquishDefault, Real(100), {Real(-1), Real(101)}},
      {defaultFadeTime, "24 05 26 5C 00", {"21 63", "24 05 26 5C 01"}},
      {defaultRampRate, Real(0.1f), {Real(0), Real(NAN)}},
      {defaultStepIncrement, Real(100), {Real(0.05f)}},
      {lightingCommandDefaultPriority, "21 07", {"21 00", "21 06", "21 11"}},
      {transition, "91 02", {"91 03"}},
      {highEndTrim, Real(90), {Real(0.5f)}},
      {lowEndTrim, Real(2), {Real(101)}},
      {trimFadeTime, "21 00", {"24 05 26 5C 01"}},
      {defaultOnValue, Real(1), {Real(0)}},
      {minActualValue, Real(30), {Real(0)}},
      {maxActualValue, Real(20), {Real(0)}},
      // None, undefined, no target, too short a fade, no step.
      {lightingCommand,
       "0A 01 00",
       {"09 00", "09 0F", "09 01", "09 02", "09 01 " + Field(1, 5) + " 49 63", "09 03 " + Field(3, 0)}},
  };
  EXPECT_EQ(Read(maxActualValue), "error 2/32");
  for (const auto& [property, taken, refused] : cases) {
    Set(property, taken);
    for (const std::string& value : refused) EXPECT_EQ(Write(property, value), "error 2/37") << value;
    EXPECT_EQ(Read(property), taken) << unsigned(property);
  }
  // The maximum of 20, written after a minimum of 30, has pulled the minimum down with it.
  EXPECT_EQ(Read(minActualValue), Real(20));
}

// A priority outside 1..16 is refused where a slot would be written; a warn, which writes none, is no refusal.
TEST_F(LightingOutputTest, APriorityOutOfRangeIsRefusedByTheSlotWrite) {
  ExpectRefusedBySlotWriters<float>(
      {
          {50.0F, "BACnetStackLightingOutput::WriteArraySlotReal"},
          {-4.0F, "BACnetStackLightingOutput::WriteArraySlotReal"},  // RESTORE_ON writes Last_On_Value
          {std::nullopt, "BACnetStackLightingOutput::WriteArraySlotNull"},
          {-1.0F, nullptr},  // WARN
      },
      "lighting output priority=[17] is out of range");
  EXPECT_EQ(Read(presentValue), Real(0.0F));
}

TEST_F(LightingOutputTest, FadesAndRampsUntilDoneOrStopped) {
  // A fade to 50 in 07 D0 = 2000 ms at priority 8, so the level is 25 halfway.
  Order("09 01 " + Field(1, 50) + " 4A 07 D0 59 08");
  Wait(1000);
  EXPECT_EQ(Level(), 25);
  EXPECT_EQ(Read(presentValue), Real(50));
  EXPECT_EQ(Read(inProgress), "91 01");

  // What comes at a lower priority does not disturb it.
  Dim(90, 9);
  Order("09 0A 59 09");
  Order("09 02 " + Field(1, 100) + " 59 09");
  Wait(1000);
  EXPECT_EQ(Level(), 50);
  EXPECT_EQ(Read(inProgress), "91 00");

  // A ramp from 50 towards 0 at 10 a second stands at 30 after 2 s. The stop then keeps 30 in slot
  // 8, and the 9 s that follow change nothing.
  Order("09 02 " + Field(1, 0) + " " + Field(2, 10) + " 59 08");
  Wait(2000);
  EXPECT_EQ(Level(), 30);
  EXPECT_EQ(Read(inProgress), "91 02");
  Order("09 0A 59 08");
  Wait(9000);
  EXPECT_EQ(Slot(8), Real(30));
  EXPECT_THAT(levels, ElementsAre(25, 50, 30));
}

TEST_F(LightingOutputTest, PresentValueMovesAsTransitionSays) {
  Set(transition, "91 02");
  Set(defaultRampRate, Real(10));
  // At 10 a second the level is 30 after 3 s; once relinquished it turns back towards 0 and is 20
  // a second later.
  Dim(40, 8);
  Wait(3000);
  Command("00", 8);
  Wait(1000);
  EXPECT_EQ(Level(), 20);

  // The way back to Relinquish_Default yields to the lowest priority too.
  Set(transition, "91 01");
  Dim(60, 16);
  Wait(50);
  EXPECT_EQ(Level(), 40);
  Wait(50);
  EXPECT_EQ(Level(), 60);
}

TEST_F(LightingOutputTest, StepsAndSwitches) {
  Set(defaultOnValue, Real(75));
  // Run in order, each entry starting from the level that the one before it left. Step-off takes
  // 1.5 to 1, not 0.5, and a step of 50 up from 75 ends at 100.
  const std::pair<std::string, float> commands[] = {
      {"09 03", 0},                  // step-up leaves it off
      {"09 05 " + Field(3, 20), 1},  // step-on
      {"09 03 " + Field(3, 0.5f), 1.5f},
      {"09 06", 1},  // step-off stops at the least level first
      {"09 04", 1},  // step-down never switches off
      {"09 06", 0},
      {"09 04", 0},
      {"09 0C", 75},  // default-on
      {"09 03 " + Field(3, 50), 100},
      {"09 0E", 0},    // toggle-default
      {"09 0D", 100},  // toggle-restore
      {"09 08", 0},    // warn-off, with warnings disabled
      {"09 0B", 100},  // restore-on
  };
  for (const auto& [command, level] : commands) {
    Order(command);
    EXPECT_EQ(Level(), level) << command;
  }
  Dim(30, 8);
  // A toggle at a priority below the one in command is not carried out, and leaves its slot NULL.
  Dim(-7, 9);
  EXPECT_EQ(Slot(9), "00");
  // Also run in order, from 30. The last, -2, relinquishes slot 8, which uncovers the 100 that the
  // orders above left at a lower priority.
  const std::pair<float, float> specials[] = {{-6, 0}, {-4, 30}, {-7, 0}, {-7, 75}, {-3, 0}, {-5, 75}, {-2, 100}};
  for (const auto& [special, level] : specials) {
    Dim(special, 8);
    EXPECT_EQ(Level(), level) << special;
  }
  EXPECT_THAT(blinks, IsEmpty());
}

TEST_F(LightingOutputTest, WarnsAndGoesOffAfterTheEgressTime) {
  WarnForFiveSeconds();
  Dim(80, 8);
  Dim(-1, 9);
  EXPECT_THAT(blinks, IsEmpty());
  Dim(-1, 8);
  Dim(-3, 8);
  EXPECT_THAT(blinks, ElementsAre(8, 8));
  const std::string commandTime = Read(lastCommandTime);

  // Moves the host's clock, so that a command time taken at the end of the egress period would
  // differ from the one read above.
  host.now += 5;
  Wait(4999);
  EXPECT_EQ(Level(), 80);
  EXPECT_EQ(Read(egressActive), "11");
  Wait(1);
  EXPECT_EQ(Slot(8), Real(0));
  EXPECT_EQ(Read(egressActive), "10");
  EXPECT_THAT(levels, ElementsAre(80, 0));
  // The command counts as given when it was written, and by its writer.
  EXPECT_EQ(Read(lastCommandTime), commandTime);
  EXPECT_THAT(Read(valueSource), testing::HasSubstr(std::string(FakeHost::kPeerIpAddress)));
}

TEST_F(LightingOutputTest, AnEgressPeriodEndsEarlyOrIsCancelled) {
  WarnForFiveSeconds();
  Dim(80, 16);
  Order("09 09");
  Order("09 0A");
  Wait(6000);
  EXPECT_EQ(Level(), 80);

  Order("09 09");
  // A refused write leaves the egress period running; the valid one at priority 8 ends it, and
  // slot 16 is relinquished at once.
  EXPECT_EQ(host.Write(kLight, presentValue, Real(101), 8), "error 2/37");
  EXPECT_TRUE(light.IsEgressActive());
  Dim(40, 8);
  EXPECT_EQ(Slot(16), "00");

  // No warning when a light stays on.
  Dim(20, 12);
  Dim(-2, 8);
  EXPECT_EQ(Level(), 20);
  EXPECT_THAT(blinks, ElementsAre(16, 16));
}

TEST_F(LightingOutputTest, TrimsLimitAllButLifeSafety) {
  Dim(90, 8);
  Set(trimFadeTime, "22 03 E8");
  Set(highEndTrim, Real(80));
  Wait(500);
  EXPECT_EQ(Level(), 85);
  Wait(500);
  EXPECT_EQ(Level(), 80);
  EXPECT_EQ(Read(inProgress), "91 05");
  Dim(90, 1);
  EXPECT_EQ(Level(), 90);
  Command("00", 1);

  Set(lowEndTrim, Real(20));
  Dim(5, 8);
  EXPECT_EQ(Level(), 20);
  Dim(0, 8);
  EXPECT_EQ(Level(), 0);

  // The low trim of 85 now lies above the high trim of 80: neither limits the level, and
  // Reliability reads configuration-error (0A).
  Set(lowEndTrim, Real(85));
  Dim(90, 8);
  EXPECT_EQ(Level(), 90);
  EXPECT_EQ(Read(reliability), "91 0A");
  host.Serve(kLight, outOfService, true);
  EXPECT_EQ(Read(reliability), "91 00");
}

TEST_F(LightingOutputTest, OnlyTheCommandingSourceMayReplaceValueSource) {
  const std::string other = "1E 1C 00 00 00 05 1F";
  device.SetPropertyEnabled(kLight, valueSource, true);
  Dim(50, 8);
  EXPECT_EQ(host.Write(kLight, valueSource, other, 9), "error 2/40");
  EXPECT_EQ(host.Write(kLight, valueSource, other, 8), "ok");
  EXPECT_EQ(Read(valueSource), other);
  Command("00", 8);
  // With slot 8 relinquished no command is left whose source could be replaced, so even priority 8
  // is denied.
  EXPECT_EQ(host.Write(kLight, valueSource, other, 8), "error 2/40");
  EXPECT_EQ(Read(valueSource), "08");
}

}  // namespace
}  // namespace QVRBACnetStack
