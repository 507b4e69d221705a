/*
 * Checks how command, priority, shed and metering values encode, decode and refuse bad input.
 * Round-trip lists hold hex octets that must decode and encode back to the same octets, while
 * refusal lists pair octets with the expected outcome and, where given, part of the message. Other
 * steps drive the setters and compare the result with literal octets, which pins both the accepted
 * ranges and what a refused call leaves behind. The tests share no state beyond constant helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/types/control/BACnetColorCommand.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/control/BACnetShedLevel.h"
#include "stack/types/control/BACnetValueSource.h"
#include "stack/types/metering/BACnetAccumulatorRecord.h"
#include "stack/types/metering/BACnetPrescale.h"
#include "stack/types/metering/BACnetScale.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// A zero octet is a complete application-tagged NULL, so Nulls(16) spells a priority array with
// sixteen relinquished slots.
std::string Nulls(size_t count) { return ToHex(std::vector<uint8_t>(count)); }

TEST(PriorityValue, HoldsAPrimitiveAContainerOrADateTime) {
  // Primitives carry application tags, as in 44 41 AC 00 00 for the Real 21.5. Context tag 0 wraps
  // another constructed value and context tag 1 wraps a date and time.
  ExpectRoundTrips<BACnetPriorityValue>(
      {"00", "11", "44 41 AC 00 00", "0E 21 01 21 02 0F", "1E A4 7C 05 01 03 B4 0C 00 00 00 1F"});
  // 29 is context tag 2, which is no arm of the choice. D1 claims application tag 13, and 43 gives
  // a Real three octets where it needs four.
  ExpectRefusals<BACnetPriorityValue>({
      {"29 01", "reject 4", "Invalid context tag choice=[2]"},
      {"D1 00", "reject 4", "invalid application tag number"},
      {"43 00 00 00", "reject 0", "Unable to decode the primitive of type=[4]"},
  });

  BACnetPriorityValue slot;
  auto tagged = std::make_unique<BACnetPrimitiveUINT>(5);
  // The slot drops this context tag: the value goes out as 21 05, application tag 2, and not as 19
  // 05.
  tagged->SetContextTagNumber(1);
  EXPECT_TRUE(slot.SetPriorityValueAndTakeControl(std::move(tagged)));
  // The refusal leaves the 5 in place, as the next encoding shows.
  EXPECT_FALSE(slot.SetPriorityValueAndTakeControl(std::make_unique<BACnetShedLevel>()));
  EXPECT_EQ(Encoded(slot), "21 05");

  // Handed the value that it holds, it keeps it.
  auto* held = new BACnetPrimitiveUINT(7);
  // The first pass hands over a new object, the second a pointer to the object the slot already
  // owns. Deleting the old value before storing the new one would leave the slot with a dangling
  // pointer.
  for (int time = 0; time < 2; ++time) {
    EXPECT_TRUE(slot.SetPriorityValueAndTakeControl(std::unique_ptr<BACnetObjectBase>(held)));
    EXPECT_EQ(slot.GetValue(), held);
    EXPECT_EQ(Encoded(slot), "21 07");
  }
}

TEST(PriorityArray, PutsTheFirstValueThatIsNotRelinquishedInForce) {
  BACnetPriorityArray array;
  // Slots are numbered from 0 to 15, so 16 is one past the end.
  EXPECT_FALSE(array.SetPriorityValueAndTakeControl(std::make_unique<BACnetPrimitiveUINT>(1), 16));
  EXPECT_EQ(array.GetPriorityValue(16), nullptr);
  // An explicit NULL counts as relinquished, so it does not become the value in force.
  array.SetPriorityValueAndTakeControl(std::make_unique<BACnetPrimitiveNULL>(), 0);
  EXPECT_EQ(array.GetHighestPriorityValue(), nullptr);

  // The later call fills the lower slot, 7, and wins: the order of slots decides, not the order of
  // writing. Relinquishing slot 7 brings slot 15 back in force.
  array.SetPriorityValueAndTakeControl(std::make_unique<BACnetPrimitiveUINT>(16), 15);
  array.SetPriorityValueAndTakeControl(std::make_unique<BACnetPrimitiveUINT>(8), 7);
  EXPECT_EQ(array.GetHighestPriorityValue(), array.GetPriorityValue(7));
  array.SetPriorityValueAndTakeControl(std::make_unique<BACnetPrimitiveNULL>(), 7);
  EXPECT_EQ(array.GetHighestPriorityValue(), array.GetPriorityValue(15));

  // Slots 0 and 7 hold a NULL object and thirteen others were never written, yet they encode
  // alike. Slot 15 holds 16, which is hex 10.
  const std::string octets = Nulls(15) + " 21 10";
  EXPECT_EQ(Encoded(array), octets);
  EXPECT_TRUE(array.IsEqual(Decoded<BACnetPriorityArray>(octets))) << "an empty slot equals a NULL";
  ExpectRoundTrips<BACnetPriorityArray>({octets, Nulls(16)});
  // The array has a fixed size: with fifteen elements, decoding fails at index 15 instead of
  // leaving the last slot empty.
  ExpectRefusals<BACnetPriorityArray>({{Nulls(15), "reject 0", "at index=[15]"}});
}

TEST(ValueSource, EncodesTheArmThatWasSetLast) {
  ExpectRoundTrips<BACnetValueSource>({"08", "1E 1C 00 00 00 05 1F", "2E 21 05 61 2A 2F"});
  ExpectRefusals<BACnetValueSource>({{"38", "reject 4", "Invalid BACnetValueSource choice tag=[3]"}});
  BACnetValueSource source;
  source.SetNone();
  // An empty object reference is refused before the arm changes, so the source still encodes as
  // none.
  EXPECT_FALSE(source.SetObject({}));
  EXPECT_EQ(Encoded(source), "08");
  source.SetObject({std::nullopt, ObjectType::analogInput, 5});
  source.SetAddress({5, Hex("2A")});
  EXPECT_EQ(Encoded(source), "2E 21 05 61 2A 2F");
}

TEST(LightingCommand, SettersTakeExactlyTheirRanges) {
  BACnetLightingCommand command;
  // Comparisons with NAN are false, so a check that only looks for values below 0 or above 100
  // would let it through.
  for (const float level : {-0.01f, 100.01f, NAN}) EXPECT_FALSE(command.SetTargetLevel(level)) << level;
  // The first value is the largest float below 0.1f, which pins 0.1 itself as the lowest accepted
  // change.
  for (const float change : {std::nextafter(0.1f, 0.0f), 100.01f}) {
    EXPECT_FALSE(command.SetRampRate(change) || command.SetStepIncrement(change)) << change;
  }
  EXPECT_FALSE(command.SetFadeTime(99) || command.SetFadeTime(86400001));
  EXPECT_FALSE(command.SetPriority(0) || command.SetPriority(17));
  command.SetOperation(LightingOperation::fadeTo);
  // None of the refused values was stored: only the operation is encoded.
  EXPECT_EQ(Encoded(command), "09 01");

  EXPECT_TRUE(command.SetTargetLevel(0) && command.SetRampRate(0.1f) && command.SetStepIncrement(100));
  EXPECT_TRUE(command.SetFadeTime(86400000) && command.SetPriority(16));
  // In tag order: operation 1, level 0, ramp rate 0.1, step increment 100, fade time 86400000 and
  // priority 16, thus each field at a limit its setter accepts.
  constexpr const char* kWhole = "09 01 1C 00 00 00 00 2C 3D CC CC CD 3C 42 C8 00 00 4C 05 26 5C 00 59 10";
  EXPECT_EQ(Encoded(command), kWhole);
  ExpectRoundTrips<BACnetLightingCommand>({kWhole, "09 01"});
  // Priorities 17 and 0 already fail while decoding.
  ExpectRefusals<BACnetLightingCommand>({{"09 01 59 11", "error 2/37"}, {"09 01 59 00", "error 2/37"}});
}

TEST(LightingCommand, ChecksOnlyTheFieldsThatItsOperationUses) {
  // Each field carries an out-of-range value, and the string beside it lists the operations that
  // must object. For example, step increment 0 matters to operations 3 to 6 and is ignored by 0,
  // 1, 2 and 7.
  const std::pair<const char*, std::string_view> operationsThatRefuse[] = {
      {"1C 43 16 00 00", "12"},    // level 150
      {"2C 00 00 00 00", "2"},     // ramp rate 0
      {"3C 00 00 00 00", "3456"},  // step increment 0
      {"49 63", "1"},              // fade time 99
  };
  for (const auto& [field, expected] : operationsThatRefuse) {
    std::string refusing;
    for (const char operation : std::string_view("01234567")) {
      const auto command = Decoded<BACnetLightingCommand>(std::string("09 0") + operation + " " + field);
      if (!command.AreFieldsInRange()) refusing += operation;
    }
    EXPECT_EQ(refusing, expected) << field;
  }
}

TEST(XyColor, RefusesCoordinatesOutsideTheDiagramUnlessToldNotTo) {
  // The x-coordinate is 1.5 and y is 0; 1.0 is still accepted.
  constexpr const char* kOutside = "44 3F C0 00 00 44 00 00 00 00";
  ExpectRoundTrips<BACnetxyColor>({"44 3F 80 00 00 44 00 00 00 00"});
  // The second entry has NAN as y. The third and fourth differ from good input only in the tag: 4C
  // and 1C are context tags with the same length as 44.
  ExpectRefusals<BACnetxyColor>({
      {kOutside, "error 2/37", "x-coordinate out of range"},
      {"44 00 00 00 00 44 7F C0 00 00", "error 2/37", "y-coordinate out of range"},
      {"4C 00 00 00 00 44 00 00 00 00", "reject 4", "not an application-tagged Real"},
      {"44 00 00 00 00 1C 00 00 00 00", "reject 4", "Failed to decode y-coordinate"},
  });
  BACnetxyColor lenient;
  lenient.SetRangeCheck(false);
  EXPECT_TRUE(DecodeAll(lenient, kOutside));
  // Clone does not carry the lenient setting over, so the copy refuses the octets that its source
  // accepted.
  EXPECT_EQ(DecodeFailure(*lenient.Clone(), kOutside), "error 2/37");
}

TEST(ColorCommand, ChecksOnlyTheFieldsThatItsOperationUses) {
  // Operation 2 passes with x at 1.5, and operation 6 passes with fade time 1, ramp rate 0 and
  // step increment 0, because they do not use those fields.
  ExpectRoundTrips<BACnetColorCommand>({
      "09 01 1E 44 3F 80 00 00 44 00 00 00 00 1F 39 64",
      "09 02 1E 44 3F C0 00 00 44 00 00 00 00 1F 2A 0F A0",
      "09 03 4A 75 30",
      "09 06 39 01 49 00 59 00",
  });
  // The same x of 1.5 is refused under operation 1. The last three entries break the colour's
  // framing: a primitive tag 1, a closing tag without an opening one, and a missing closing tag.
  ExpectRefusals<BACnetColorCommand>({
      {"09 07", "error 2/37", "color operation=[7]"},
      {"09 01 1E 44 3F C0 00 00 44 00 00 00 00 1F", "error 2/37"},
      {"09 01 39 63", "error 2/37", "fade-time=[99] out of range 100..86400000"},
      {"09 02 3C 05 26 5C 01", "error 2/37"},
      {"09 03 4A 75 31", "error 2/37", "ramp-rate=[30001] out of range 1..30000"},
      {"09 04 59 00", "error 2/37", "step-increment=[0]"},
      {"09 05 59 00", "error 2/37"},
      {"09 01 19 00", "reject 4"},
      {"09 01 1F", "reject 4"},
      {"09 01 1E 44 3F 80 00 00 44 00 00 00 00", "reject 4"},
  });
}

TEST(ShedLevel, EncodesTheArmThatWasSetLast) {
  ExpectRoundTrips<BACnetShedLevel>({"09 03", "19 03", "2C 40 20 00 00"});
  // F9 announces an extended tag number whose octet is absent, so this is truncated input and not
  // an unknown choice.
  ExpectRefusals<BACnetShedLevel>(
      {{"21 03", "reject 4", "Invalid BACnetShedLevel choice tag=[2]"}, {"F9", "reject 0"}});
  BACnetShedLevel level;
  EXPECT_EQ(level.GetChoice(), BACnetShedLevel::Choice::none);
  level.SetPercent(50);
  level.SetAmount(2.5f);
  EXPECT_EQ(level.GetChoice(), BACnetShedLevel::Choice::amount);
  EXPECT_EQ(Encoded(level), "2C 40 20 00 00");
  // The other arms keep their values; only the choice says which one goes out.
  level.SetPercent(50);
  EXPECT_EQ(Encoded(level), "09 32");
  EXPECT_EQ(level.GetAmount(), 2.5f);
}

TEST(AccumulatorValues, RoundTripWithinTheirDomains) {
  ExpectRoundTrips<BACnetScale>({"0C 3A 83 12 6F", "19 FB"});
  ExpectRoundTrips<BACnetPrescale>({"09 00 19 01"});
  // A multiplier of 0 is accepted above, but a moduloDivide of 0 is not.
  ExpectRefusals<BACnetPrescale>({{"09 01 19 00", "reject 6", "moduloDivide=0"}});
  ExpectRoundTrips<BACnetAccumulatorRecord>({"0E A4 7C 05 01 03 B4 0C 00 00 00 0F 19 01 29 02 39 04"});
  // Status 4 is the last accepted value; 5 lies outside the enumeration.
  ExpectRefusals<BACnetAccumulatorRecord>(
      {{"0E A4 7C 05 01 03 B4 0C 00 00 00 0F 19 01 29 02 39 05", "reject 0", "ENUMERATED domain: 5"}});
}

TEST(PriorityValue, IsLookedThroughInAContainer) {
  // The container holds the priority value, not the number itself. The lookup by datatype must
  // reach through that wrapper to find the unsigned 5, and it finds nothing for a type the wrapper
  // does not hold.
  const BACnetAbstractSyntaxType container(CloneOf(Decoded<BACnetPriorityValue>("21 05")));
  EXPECT_NE(container.GetObjectByDatatype(Datatype::unsignedInteger), nullptr);
  EXPECT_EQ(container.GetObjectByDatatype(Datatype::real), nullptr);
}

}  // namespace
}  // namespace QVRBACnetStack
