/*
 * Covers the notification parameters choice: a wrapper whose opening tag selects one arm, which
 * then decodes its own members. Tables of hex go through shared helpers for round trips and
 * refusals, with the expected outcome and log text beside each input. Further tests build arms by
 * hand, hand them to the wrapper or to a nested value, and watch who owns the object after success
 * and after refusal. Equality, rendering and the search for out-of-range times are checked on
 * nested values as well as on whole arms.
 */
#include <gtest/gtest.h>

#include "stack/types/events/event/EventArms.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/events/notification/NotificationArms.h"
#include "support/Hex.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using Parameters = BACnetNotificationParameters;

// The REAL keeps its application tag inside the wrapper, so 105 is written as 44 42 D2 00 00.
std::unique_ptr<BACnetAbstractSyntaxType> AnyReal(float value) {
  return std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveREAL>(value));
}

TEST(NotificationParameters, RoundTripsEveryArm) {
  // Arms up to 14 fit their number in the first octet (DE is 13); from 15 on, FE is followed by
  // the number, so FE 16 opens arm 22. Several arms appear more than once to cover optional
  // members or another alternative. The two arm 8 rows that end in 39 09 and 39 40 hold 9 and 64,
  // the values on either side of the reserved range 10-63.
  ExpectRoundTrips<Parameters>({
      "0E 0A 04 A0 1A 04 80 0F",
      "1E 0E 19 01 0F 1A 04 80 1F",
      "2E 0E 0A 04 A0 0F 1A 04 80 2F",
      "2E 0E 1C 3F 00 00 00 0F 1A 04 80 2F",
      "3E 0E 91 01 0F 1A 04 80 2E 91 00 2F 3F",
      "4E 0C 42 C8 00 00 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 4F",
      "5E 0C 42 C8 00 00 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F",
      "8E 0A FF FF 19 01 2A 04 80 39 09 8F",
      "8E 0A FF FF 19 01 2A 04 80 39 40 8F",
      "9E 0A FF FF 19 07 2E 2F 9F",
      "9E 09 05 19 07 2E 00 25 05 01 00 00 00 00 0E 0C 02 00 00 01 1C 00 00 00 01 29 55 4E 21 01 4F 0F 2F 9F",
      "AE 0E 0C 05 00 00 01 19 83 0F 19 05 29 0A AF",
      "BE 0D 05 01 00 00 00 00 1A 04 80 29 0A BF",
      "DE 0A FF FF 1A 04 80 29 07 3E 19 05 3F 4E 1C 08 00 00 01 4F DF",
      "DE 0A FF FF 1A 04 80 29 07 3E 19 05 3F 4E 1C 08 00 00 01 4F 5E 09 02 19 00 2A 12 34 5F DF",
      "EE 0D 08 40 59 00 00 00 00 00 00 1A 04 80 2D 08 3F F0 00 00 00 00 00 00 3D 08 40 54 00 00 00 00 00 00 EF",
      "FE 0F 09 F6 1A 04 80 2D 05 01 00 00 00 00 39 FB FF 0F",
      "FE 10 0D 05 01 00 00 00 00 1A 04 80 29 01 39 0A FF 10",
      "FE 11 0B 00 61 62 1A 04 80 2A 00 61 FF 11",
      "FE 12 1A 04 80 FF 12",
      "FE 12 0E 21 05 0F 1A 04 80 FF 12",
      "FE 13 09 02 1A 04 C0 2E 2F FF 13",
      "FE 13 09 02 1A 04 C0 2E 09 55 2E 44 42 D2 00 00 2F 2F FF 13",
      "FE 15 0E 91 03 0F 1A 04 80 FF 15",
      "FE 15 0E 0E A4 7C 01 0F 01 B4 0A 1E 00 00 0F 0F 1A 04 80 FF 15",
      "FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4 0A 1E 00 00 2F FF 16",
      "FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4 0A 1E 00 00 2F 49 3C FF 16",
      "FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4 0A 1E 00 00 2F 39 07 49 3C 5E A4 7C 01 0F 01 B4 0B 00 00 00 5F FF 16",
  });
}

TEST(NotificationParameters, RefusesTagsThatNameNoArm) {
  // FE alone lacks the octet with its number, while 08 and F8 14 are primitive tags where an
  // opening tag is needed. Number 6 is recognised but has no arm to decode into, so it ends in an
  // abort instead of the reject given for 7 and 20.
  ExpectRefusals<Parameters>({
      {"FE", "reject 0", "Failed to decode an opening tag"},
      {"08", "reject 4", "Did not receive an opening tag"},
      {"F8 14", "reject 4", "Did not receive an opening tag"},
      {"6E 6F", "abort 0", "ComplexEventType"},
      {"7E 7F", "reject 4", "Invalid context number=[7]"},
      {"FE 14 FF 14", "reject 4", "Invalid context number=[20]"},
  });
  LogCapture log;
  // The counter is wider than the uint8_t passed on, because a uint8_t could never exceed
  // UINT8_MAX and the loop would not end.
  for (unsigned type = 0; type <= UINT8_MAX; ++type) {
    const auto arm = BACnetNotificationParametersBase::BACnetNotificationParametersFactory(static_cast<uint8_t>(type));
    EXPECT_EQ(arm != nullptr, type <= 22 && type != 6 && type != 7 && type != 12 && type != 20) << type;
    // A new arm already knows its number but is not valid until its members are set or decoded.
    EXPECT_TRUE(!arm || (arm->GetChoiceNumber() == type && !arm->IsValid())) << type;
  }
}

TEST(NotificationParameters, RefusesMalformedArms) {
  // Many rows stop right after the faulty member, since decoding never gets further. Limits are
  // tested from just outside: 01 00 00 is 65536, and 0A and 3F are the ends of the reserved range
  // 10-63. The property value row uses priority 11 hex, which is 17, one above the highest BACnet
  // priority. The rows that say "a present" show that an optional member may be missing, but fails
  // the whole arm if it is there and malformed.
  ExpectRefusals<Parameters>({
      {"2E 0E 0E 0F 0F", "reject 4", "invalid tag for BACnetNotificationParametersChangeOfValueNewValue"},
      {"8E 0B 01 00 00", "reject 6", "newState value is above 65535: 65536"},
      {"8E 09 01 19 01 2A 04 80 39 0A 8F", "reject 6", "reserved range (10-63): 10"},
      {"8E 09 01 19 01 2A 04 80 39 3F 8F", "reject 6", "reserved range (10-63): 63"},
      {"8E 09 01 19 01 2A 04 80 3B 01 00 00 8F", "reject 6", "operationExpected value is above 65535"},
      {"9E 09 05 19 07 2E 19 01 2F 9F", "reject 4",
       "Expected the property-value [0] opening tag, got context tagNumber=[1]"},
      {"DE 0B 01 00 00", "reject 6", "accessEvent value is above 65535"},
      {"DE 09 01 1A 04 80 29 07 3E 19 05 3F 4E 1C 08 00 00 01 4F 59 00 DF", "reject 4",
       "a present authenticationFactor"},
      {"FE 12 29 00 FF 12", "reject 4", "expected presentValue (0) or referencedFlags (1)"},
      {"FE 12 09 00 1A 04 80 FF 12", "reject 4", "Failed to decode presentValue"},
      {"FE 13 0B 01 11 70", "reject 6", "reliability [70000] is above 65535"},
      {"FE 13 09 02 1A 04 C0 2E", "reject 4", "Failed to decode closing tag for propertyValues"},
      {"FE 13 09 02 1A 04 C0 2E 09 55 2E 00 2F 39 11 2F FF 13", "reject 6", "failed to insert a decoded propertyValue"},
      {"FE 15 0E 44 00 00 00 00 0F", "reject 4", "application tag=[4] is not an arm"},
      {"FE 15 0E 19 00 0F", "reject 4", "invalid context"},
      {"FE 16 09 03", "reject 8", "Failed to decode newState"},
      {"FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4 0A 1E 00 00 2F 39 08 FF 16", "reject 8", "a present lastStateChange"},
      {"FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4 0A 1E 00 00 2F 3F FF 16", "reject 4", "a present lastStateChange"},
      {"FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4 0A 1E 00 00 2F 5F FF 16", "reject 4", "a present expirationTime"},
      {"DE 09 01 1A 04 80 29 07 3E 19 05 3F 4E 1C 08 00 00 01 4F 5F DF", "reject 4", "a present authenticationFactor"},
  });
}

// A new value and the arm that holds it are written in one file; each refusal names the class that refused.
TEST(NotificationParameters, ARefusalInsideAnArmNamesTheClassThatRefused) {
  // The reporter is compared as a full qualified name, so a nested value and its arm cannot be
  // mistaken for each other. In the third row the new value 91 00 decodes, and the arm itself
  // fails on the 0F that stands where the status flags belong.
  const std::string kPrefix = "QVRBACnetStack::BACnetNotificationParameters";
  const struct {
    std::string_view hex;
    std::string_view line;
    std::string reporter;
  } cases[] = {
      {"FE 15 0E 44 00 00 00 00 0F", "application tag=[4]", "ChangeOfDiscreteValueNewValue::Decode"},
      {"FE 15 0E 19 00 0F", "invalid context", "ChangeOfDiscreteValueNewValue::Decode"},
      {"FE 15 0E 91 00 0F 0F", "Failed to decode statusFlags", "ChangeOfDiscreteValue::Decode"},
      {"2E 0E 0E 0F 0F", "invalid tag for", "ChangeOfValueNewValue::Decode"},
      {"FE 12 29 00 FF 12", "expected presentValue", "ChangeOfStatusFlags::Decode"},
  };
  LogCapture log;
  for (const auto& refused : cases) {
    Parameters parameters;
    EXPECT_EQ(DecodeFailure(parameters, refused.hex), "reject 4") << refused.hex;
    EXPECT_EQ(ReporterOf(log.Take(), refused.line), kPrefix + refused.reporter) << refused.hex;
  }
}

TEST(NotificationParameters, FindsALenientlyDecodedTimeWhereverItIs) {
  // Each pair is cut just before the hour octet, after the tag of a time (B4, or 0C inside a
  // timestamp). The loop inserts 17 or 18 hex, hour 23 or 24, and three zero octets. The places
  // range from a direct member to a time nested in a list, a property value or a constructed new
  // value.
  const std::pair<std::string, std::string> beforeAndAfterHour[] = {
      {"3E 0E 00 0F 1A 04 80 2E B4", "2F 3F"},
      {"9E 09 05 19 07 2E B4", "2F 9F"},
      {"9E 09 05 19 07 2E 0E 0C 02 00 00 01 1C 00 00 00 01 29 55 4E B4", "4F 0F 2F 9F"},
      {"DE 09 01 1A 04 80 29 07 3E 0C", "3F 4E 1C 08 00 00 01 4F DF"},
      {"FE 12 0E B4", "0F 1A 04 80 FF 12"},
      {"FE 13 09 02 1A 04 C0 2E 09 55 2E B4", "2F 2F FF 13"},
      {"FE 15 0E B4", "0F 1A 04 80 FF 15"},
      {"FE 15 0E 0E A4 7C 01 0F 01 B4", "0F 0F 1A 04 80 FF 15"},
      {"FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4", "2F FF 16"},
  };
  LogCapture log;
  for (const auto& [before, after] : beforeAndAfterHour) {
    for (const bool isOutOfRange : {false, true}) {
      BACnetStackErrorContainer error;
      // The guard needs a name so that it lives until the end of the loop body; an unnamed
      // temporary would be gone before Decode runs. It is tied to the same error container that
      // Decode receives.
      const LenientDateTimeGuard lenient(error);
      Parameters parameters;
      // Hour 24 has to decode here, otherwise there would be nothing to search. Hour 23 takes the
      // same path and must not be flagged, which rules out an answer that is true for any time.
      ASSERT_NE(parameters.Decode(Hex(before + (isOutOfRange ? " 18" : " 17") + " 00 00 00 " + after), error), 0u)
          << before;
      EXPECT_EQ(parameters.GetNotificationParameters()->HasOutOfRangeDateOrTime(), isOutOfRange) << before;
    }
  }
}

TEST(NotificationParameters, RendersOnlyTheFieldsThatArePresent) {
  const auto timer = Decoded<Parameters>("FE 16 09 02 1A 04 80 2E A4 7C 01 0F 01 B4 0A 1E 00 00 2F 49 3C FF 16");
  EXPECT_EQ(Rendered(timer), "NotificationParameters(<ChangeOfTimer>[22])");
  // The input has no tag 3 or tag 5, so the last state change and the expiration time are left out
  // of the text, and the later member still shows its own number, 4.
  EXPECT_EQ(Rendered(*timer.GetArm()), "ChangeOfTimer(NewState[0], <BitString>[1], UpdateTime[2], InitialTimeout[4])");
}

TEST(NotificationParameters, ChangeOfReliabilityIsBuiltAndRefilledInItsWrapper) {
  auto owned = std::make_unique<BACnetNotificationParametersChangeOfReliability>(Reliability::overRange, true, true,
                                                                                 false, false);
  // This reference is taken before the move and used after it. That works because the wrapper
  // keeps the very object it was given, so later changes to the arm show in the wrapper's
  // encoding.
  auto& arm = *owned;
  Parameters parameters;
  ASSERT_TRUE(parameters.SetNotificationParametersAndTakeControl(std::move(owned)));

  LogCapture log;
  EXPECT_TRUE(arm.InsertPropertyValueAndTakeControl(
      std::make_unique<BACnetPropertyValue>(PropertyId::presentValue, AnyReal(105))));
  // A property value without content and a reliability above 65535 are both turned down, and the
  // encoding below shows that neither refusal disturbs what the arm already holds.
  EXPECT_FALSE(arm.InsertPropertyValueAndTakeControl(std::make_unique<BACnetPropertyValue>()));
  EXPECT_FALSE(arm.SetReliability(Reliability{65536}));
  EXPECT_EQ(Encoded(parameters), "FE 13 09 02 1A 04 C0 2E 09 55 2E 44 42 D2 00 00 2F 2F FF 13");
  EXPECT_TRUE(arm.ClearPropertyValues());
  // An empty list is still written as its bracket 2E 2F and leaves the arm valid, whereas Reset
  // leaves nothing that can be encoded.
  EXPECT_EQ(Encoded(parameters), "FE 13 09 02 1A 04 C0 2E 2F FF 13");
  arm.Reset();
  EXPECT_EQ(Encoded(parameters), "abort 0");
}

TEST(NotificationParameters, CommandFailureNeedsBothValuesAndLeavesARefusedOneWithTheCaller) {
  LogCapture log;
  BACnetNotificationParametersCommandFailure arm;
  EXPECT_TRUE(arm.SetCommandValueAndTakeControl(AnyReal(1)) && arm.SetStatusFlags(true, false, false, false));
  auto empty = std::make_unique<BACnetAbstractSyntaxType>();
  EXPECT_FALSE(arm.SetFeedbackValueAndTakeControl(std::move(empty)));
  // std::move is only a cast. The setter takes ownership only on success, so after a refusal the
  // caller still holds the object.
  EXPECT_NE(empty, nullptr);
  EXPECT_FALSE(arm.IsValid());
  // An arm that lacks a required value is not copied: Clone answers with null, which callers have
  // to check.
  EXPECT_EQ(arm.Clone(), nullptr);

  EXPECT_TRUE(arm.SetFeedbackValueAndTakeControl(AnyReal(0)));
  EXPECT_EQ(Encoded(arm), "0E 44 3F 80 00 00 0F 1A 04 80 2E 44 00 00 00 00 2F");
}

// The first valid alternative is the one written, but two values are the same only when both alternatives are.
template <class Value, class Bits, class Number>
void ExpectEqualOnlyWithEveryAlternative(Bits Value::*bits, Number Value::*number) {
  struct Row {
    std::vector<bool> leftBits, rightBits;  // empty: not given
    std::optional<float> leftNumber, rightNumber;
    bool equal;
  };
  // The encoding alone cannot tell some of these pairs apart. In the third and fourth rows both
  // sides write the same bits, because the bits come first, yet the numbers 1 and 2, or 1 and
  // none, make them unequal. The last row turns this round: equal numbers do not make up for
  // different bits.
  const Row rows[] = {
      {{true, false}, {true, false}, std::nullopt, std::nullopt, true},
      {{true, false}, {true, false}, 1.0f, 1.0f, true},
      {{true, false}, {true, false}, 1.0f, 2.0f, false},
      {{true, false}, {true, false}, 1.0f, std::nullopt, false},
      {{true, false}, {}, std::nullopt, 1.0f, false},
      {{}, {}, 1.0f, 1.0f, true},
      {{true, false}, {false, true}, 1.0f, 1.0f, false},
  };
  for (const Row& row : rows) {
    Value left, right;
    // The parentheses are required, since a call binds tighter than the member pointer operator.
    // An empty vector means that the alternative is left unset.
    if (!row.leftBits.empty()) (left.*bits).SetValue(row.leftBits);
    if (!row.rightBits.empty()) (right.*bits).SetValue(row.rightBits);
    if (row.leftNumber) (left.*number).SetValue(*row.leftNumber);
    if (row.rightNumber) (right.*number).SetValue(*row.rightNumber);
    // The members were written directly through pointers, so each side is revalidated before it is
    // compared. A failed ASSERT leaves this helper and skips the remaining rows, but does not stop
    // the test that called it.
    ASSERT_TRUE(left.Revalidate() && right.Revalidate());
    EXPECT_EQ(left.IsEqual(right), row.equal) << Encoded(left) << " / " << Encoded(right);
    // Both directions are compared, because a check that looked only at the alternatives set on
    // its own side would pass one way and fail the other.
    EXPECT_EQ(right.IsEqual(left), row.equal) << Encoded(left) << " / " << Encoded(right);
    const auto copy = left.Clone();
    ASSERT_NE(copy, nullptr);
    // A copy that lost the second alternative would still encode the same, so the copy is compared
    // with IsEqual.
    EXPECT_TRUE(copy->IsEqual(left)) << Encoded(left);
  }
}

TEST(NotificationParameters, TwoAlternativeValuesAreEqualOnlyWhenBothAlternativesAre) {
  ExpectEqualOnlyWithEveryAlternative(&BACnetNotificationParametersChangeOfValueNewValue::changedBits,
                                      &BACnetNotificationParametersChangeOfValueNewValue::changedValue);
  ExpectEqualOnlyWithEveryAlternative(&BACnetEventParameterChangeOfValueCovCriteria::bitmask,
                                      &BACnetEventParameterChangeOfValueCovCriteria::referencedPropertyIncrement);
}

TEST(NotificationParameters, ADiscreteNewValueKeepsItsOwnPrimitiveAndRefusesOtherKinds) {
  BACnetNotificationParametersChangeOfDiscreteValueNewValue value;
  // The raw pointer is kept so that the same primitive can be offered twice. On the second pass
  // the value already owns it, and the setter has to notice this; deleting the old primitive
  // before storing the new one would leave it holding freed memory.
  auto* held = new BACnetPrimitiveUINT(5);
  for (int time = 0; time < 2; ++time) {
    EXPECT_TRUE(value.SetPrimitiveAndTakeControl(std::unique_ptr<BACnetPrimitiveBase>(held)));
    EXPECT_EQ(Encoded(value), "21 05");
  }

  LogCapture log;
  std::unique_ptr<BACnetPrimitiveBase> refused[] = {std::make_unique<BACnetPrimitiveUINT>(5),
                                                    std::make_unique<BACnetPrimitiveREAL>(1.0f)};
  // The first candidate is of the right kind but carries a context tag, and the second has an
  // application tag that the choice does not list. Both are refused.
  refused[0]->SetContextTagNumber(0);
  for (auto& primitive : refused) {
    EXPECT_FALSE(value.SetPrimitiveAndTakeControl(std::move(primitive)));
    EXPECT_NE(primitive, nullptr);
    // The value held a valid 5 before this loop, so a refusal also costs it its earlier content.
    EXPECT_FALSE(value.IsValid());
  }
}

TEST(NotificationParameters, APrimitiveOfADerivedTypeIsTakenOrLeftWithTheCallerAlike) {
  LogCapture log;
  BACnetNotificationParametersChangeOfDiscreteValueNewValue value;
  auto real = std::make_unique<BACnetPrimitiveREAL>(1.0f);
  // The argument is a pointer to the derived class. If it were converted to a temporary base
  // pointer on the way in, the temporary would own the object and destroy it on refusal, leaving
  // the caller with null.
  EXPECT_FALSE(value.SetPrimitiveAndTakeControl(std::move(real)));
  ASSERT_NE(real, nullptr);
  // Reading the number shows that the object itself survived, not just a non-null pointer; the
  // ASSERT before it prevents a null dereference.
  EXPECT_EQ(real->GetValue(), 1.0f);

  BACnetNotificationParametersExtendedParameter parameter;
  auto tagged = std::make_unique<BACnetPrimitiveUINT>(5);
  tagged->SetContextTagNumber(0);
  EXPECT_FALSE(parameter.SetPrimitiveAndTakeControl(std::move(tagged)));
  ASSERT_NE(tagged, nullptr);

  auto taken = std::make_unique<BACnetPrimitiveUINT>(5);
  auto* held = taken.get();
  EXPECT_TRUE(parameter.SetPrimitiveAndTakeControl(std::move(taken)));
  EXPECT_EQ(taken, nullptr);
  // The same address comes back, so the primitive was taken over and not copied.
  EXPECT_EQ(parameter.GetPrimitive(), held);
  // A value that has refused a primitive can be filled again.
  EXPECT_TRUE(value.SetPrimitiveAndTakeControl(std::make_unique<BACnetPrimitiveUINT>(5)));
  EXPECT_EQ(Encoded(value), "21 05");
}

}  // namespace
}  // namespace QVRBACnetStack
