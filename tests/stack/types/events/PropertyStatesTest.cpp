/*
 * Checks the property states choice, where the tag decides both the class of the value and its
 * label. Numbers too large for a tag of their own travel under tag 63, as choice times 100000 plus
 * value. The decoding tests show which tags are known and when such a number stays a plain number.
 * The last test does the same for the setters.
 */
#include <gtest/gtest.h>

#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// "<choice> <label> <type of the value>"
std::string Describe(std::string_view hex) {
  const auto states = Decoded<BACnetPropertyStates>(hex);
  RenderElementList elements;
  states.GetElements(elements);
  if (elements.size() != 1) return "no element";
  return std::to_string(states.GetChoiceNumber()) + " " + elements[0].attributeName + " " +
         elements[0].value->GetTypeName();
}

TEST(PropertyStates, RoundTripsEveryKindOfValue) {
  // 01 89 AD 41 is 25800001, choice 258 with value 1, and 01 8B 33 E1 is 25900001, choice 259 with
  // value 1. F9 3F 07 is too small to name such a choice.
  ExpectRoundTrips<BACnetPropertyStates>({"09 01", "19 01", "29 01", "A9 3E", "B9 01", "F9 29 FF", "F9 3F 07",
                                          "F9 40 03", "F9 FE 03", "FC 3F 01 89 AD 41", "FC 3F 01 8B 33 E1"});
}

TEST(PropertyStates, TheTagPicksTheClassAndLabel) {
  EXPECT_EQ(Describe("09 01"), "0 BooleanValue Boolean");
  EXPECT_EQ(Describe("19 01"), "1 BinaryValue BinaryPV");
  EXPECT_EQ(Describe("F9 64 03"), "100 VendorProprietaryValue Enumerated");
  EXPECT_EQ(Describe("FC 3F 01 89 AD 41"), "258 SCConnectionState SCConnectionState");
}

TEST(PropertyStates, AnExtendedValueThatNamesNothingStaysANumber) {
  LogCapture log;
  // Choice 258 has no value 4; choice 7 has a tag of its own; choice 260 does not exist.
  for (const char* hex : {"FC 3F 01 89 AD 44", "FB 3F 0A AE 61", "FC 3F 01 8C BA 80"}) {
    EXPECT_EQ(Describe(hex), "63 ExtendedValue UnsignedInteger") << hex;
  }
}

TEST(PropertyStates, RefusesUnknownTagsAndValues) {
  // F9 ends before its tag number, 11 announces an octet that is missing, 1E is an opening tag,
  // and 19 02 gives a binary value other than 0 or 1.
  ExpectRefusals<BACnetPropertyStates>({
      {"", "reject 0"},
      {"F9", "reject 4", "Failed to decode tag"},
      {"11", "reject 4", "Failed to decode the propertyState"},
      {"1E 19 01 1F", "reject 4"},
      {"19 02", "reject 8"},
      {"F9 1A 00", "reject 4", "property state tag=[26] has no arm in the CHOICE"},
      {"F9 3E 00", "reject 4", "property state tag=[62] has no arm in the CHOICE"},
  });
}

TEST(PropertyStates, SettersTagTheValueAndARefusalEmptiesIt) {
  BACnetPropertyStates states;
  EXPECT_TRUE(states.SetBooleanValue(true));
  EXPECT_EQ(Encoded(states), "09 01");
  EXPECT_TRUE(states.SetUnsignedIntegerValue(5));
  EXPECT_EQ(Encoded(states), "B9 05");

  LogCapture log;
  for (const auto& [choice, value] : {std::pair{1u, 2u}, {11u, 0u}, {63u, 0u}, {255u, 0u}, {258u, 4u}, {260u, 0u}}) {
    // A valid value is put back before each refusal, so the empty result afterwards comes from the
    // refusal. It encodes as 25900002.
    ASSERT_TRUE(states.SetEnumeratedValue(259, 2));
    EXPECT_EQ(Encoded(states), "FC 3F 01 8B 33 E2");
    EXPECT_FALSE(states.SetEnumeratedValue(choice, value)) << choice;
    EXPECT_TRUE(states.IsEqual(BACnetPropertyStates()));
    EXPECT_EQ(Encoded(states), "abort 0");
  }
}

}  // namespace
}  // namespace QVRBACnetStack
