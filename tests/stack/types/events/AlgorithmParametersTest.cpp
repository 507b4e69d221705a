// The event parameters and the fault parameters.

#include <gtest/gtest.h>

#include "stack/encoding/codec/Schema.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/types/events/event/EventArms.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"
#include "stack/types/events/fault/FaultArms.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(EventParameter, RoundTripsEveryArm) {
  // The outer tag number selects the arm. Numbers from 15 up do not fit the tag octet and follow
  // in an octet of their own, as in FE 0F ... FF 0F. Arms 15 and 16 carry the same content here,
  // so nothing but that number tells them apart. Arm 20 has no content and is a bare tag, F8 14.
  // The two longer extended rows (9E) hold the same parameters in a different order, which must be
  // preserved.
  const auto parameter = BACnetAbstractSyntaxType::ObjectFactory(Datatype::eventParameter);
  ExpectRoundTrips(
      *parameter,
      {
          "0E 09 0A 1A 04 F0 2E 82 04 A0 82 04 50 2F 0F",
          "1E 09 0A 1E 19 01 FC 3F 01 89 AD 41 1F 1F",
          "2E 09 0A 1E 0A 04 A0 1F 2F",
          "2E 09 0A 1E 1C 3F 00 00 00 1F 2F",
          "3E 09 0A 1E 0C 00 00 00 01 19 55 1F 3F",
          "4E 09 0A 1E 0C 00 00 00 01 19 55 1F 2C 3F 80 00 00 3C 40 00 00 00 4C 3F 00 00 00 4F",
          "5E 09 0A 1C 00 00 00 00 2C 42 C8 00 00 3C 3F 80 00 00 5F",
          "8E 09 0A 1E 91 02 1F 2E 2F 3E 0C 05 40 00 01 19 A0 3F 8F",
          "9E 0A FF FF 19 07 2E 2F 9F",
          "9E 09 05 19 07 2E 23 01 11 70 25 05 01 00 00 00 00 0E 0C 00 00 00 01 19 55 0F 2F 9F",
          "9E 09 05 19 07 2E 25 05 01 00 00 00 00 23 01 11 70 0E 0C 00 00 00 01 19 55 0F 2F 9F",
          "AE 09 0A 19 05 AF",
          "BE 09 0A 19 01 29 09 BF",
          "DE 0E 91 01 0F 1E 0C 08 40 00 01 19 FA 1F DF",
          "EE 09 0A 1D 08 00 00 00 00 00 00 00 00 2D 08 40 59 00 00 00 00 00 00 3D 08 3F F0 00 00 00 00 00 00 EF",
          "FE 0F 09 0A 19 F6 29 09 39 01 FF 0F",
          "FE 10 09 0A 19 F6 29 09 39 01 FF 10",
          "FE 11 09 0A 1E 1F FF 11",
          "FE 11 09 0A 1E 72 00 61 1F FF 11",
          "FE 12 09 0A 1A 04 C0 FF 12",
          "F8 14",
          "FE 15 09 0A FF 15",
          "FE 16 09 0A 1E 91 02 1F 2E 0C 07 C0 00 01 19 BD 2F FF 16",
      });
}

TEST(EventParameter, RefusesMalformedValues) {
  // The outer tag is judged first: FE lacks its number octet, arm 20 must have length zero and no
  // opening tag, and 19 is no arm at all. Later rows fail inside an arm, for instance by a surplus
  // field (29 00), an application tag where a context tag belongs (44), or a missing opening or
  // closing tag of the parameter list.
  ExpectRefusals<BACnetEventParameter>({
      {"FE", "reject 4", "Failed to decode the choice tag"},
      {"08", "reject 4", "Did not receive an opening tag"},
      {"F9 14 00", "reject 4", "Did not receive an opening tag"},
      {"FE 14 FF 14", "reject 4", "Invalid context number=[20]"},
      {"FE 13 FF 13", "reject 4", "Invalid context number=[19]"},
      {"AE 09 0A 19 05 29 00 AF", "reject 4", "Failed to decode the eventParameters"},
      {"2E 09 0A 1E 44 3F 00 00 00 1F 2F", "reject 4", "invalid tag for BACnetEventParameterChangeOfValueCovCriteria"},
      {"9E 0B 01 00 00", "reject 6", "Decoded vendorId=[65536] exceeds Unsigned16"},
      {"9E 09 05 19 07 9F", "reject 4", "Failed to decode opening tag for parameters"},
      {"9E 09 05 19 07 2E 00", "reject 4", "Failed to decode closing tag for parameters"},
      {"9E 09 05 19 07 2E D1 00 2F 9F", "reject 4", "CHOICE for application tagNumber=[13]"},
      {"9E 09 05 19 07 2E 09 00 2F 9F", "reject 4",
       "Expected the reference [0] opening tag, got context tagNumber=[0]"},
  });
}

TEST(EventParameter, AnArmIsBuiltFromItsFields) {
  auto arm = std::make_unique<BACnetEventParameterSignedOutOfRange>();
  arm->timeDelay.SetValue(10);
  arm->lowLimit.SetValue(-10);
  arm->highLimit.SetValue(9);
  // The fields are set directly, so the arm learns of them when Revalidate is called. With the
  // deadband still missing it stays invalid.
  EXPECT_FALSE(arm->Revalidate());
  arm->deadband.SetValue(1);
  EXPECT_TRUE(arm->Revalidate());
  EXPECT_EQ(Rendered(*arm), "SignedOutOfRange(TimeDelay[0], LowLimit[1], HighLimit[2], Deadband[3])");

  BACnetEventParameter parameter;
  EXPECT_TRUE(parameter.SetParameterAndTakeControl(std::move(arm)));
  EXPECT_EQ(Encoded(parameter), "FE 0F 09 0A 19 F6 29 09 39 01 FF 0F");
  // Twelve octets: eight of content, and two each for the opening and closing tag because arm 15
  // needs the extended form. The value -10 is F6 in two's complement.
  EXPECT_EQ(parameter.GetMinimumMemoryCount(), 12u);
  // A wrapper is not equal to the arm it holds, even though their content is the same.
  EXPECT_FALSE(parameter.IsEqual(*parameter.GetParameter()));
  EXPECT_EQ(Decoded<BACnetEventParameter>("F8 14").GetMinimumMemoryCount(), 2u);
}

TEST(EventParameter, AnExtendedListHoldsAtMost4096Parameters) {
  std::string hex = "9E 09 05 19 07 2E ";
  // Each 00 is an application-tagged Null, the shortest parameter there is. 4096 of them are
  // accepted, and one more aborts the decoding instead of cutting the list short.
  for (int count = 0; count < 4096; ++count) hex += "00 ";
  EXPECT_EQ(Decoded<BACnetEventParameter>(hex + "2F 9F").GetArmAs<BACnetEventParameterExtended>()->GetParameterCount(),
            4096u);
  ExpectRefusals<BACnetEventParameter>({{hex + "00 2F 9F", "abort 1", "STACK_OPTION_MAX_SEQUENCE_OF_ELEMENTS=[4096]"}});
}

TEST(EventParameter, AssigningAnExtendedValueToItselfChangesNothing) {
  const std::string hex = "09 05 19 07 2E 21 01 2F";
  auto arm = Decoded<BACnetEventParameterExtended>(hex);
  // The cast selects copy assignment with the object as its own source. An assignment that cleared
  // the list before copying it would leave nothing to copy.
  arm = std::as_const(arm);
  EXPECT_EQ(Encoded(arm), hex);
  auto parameter = *arm.GetParameterAt(0);
  parameter = std::as_const(parameter);
  EXPECT_EQ(Encoded(parameter), "21 01");
}

TEST(FaultParameter, RoundTripsEveryArm) {
  const auto parameter = BACnetAbstractSyntaxType::ObjectFactory(Datatype::faultParameter);
  // Arm 0 is the bare tag 08. In the extended row, 02 2B is vendor 555 and 44 3F C0 00 00 is the
  // real 1.5. The two ends of an out-of-range arm may differ in kind: real 0 with unsigned 90, or
  // integer -10 with double 100.
  ExpectRoundTrips(*parameter, {
                                   "08",
                                   "1E 0E 0F 1F",
                                   "1E 0E 74 00 61 62 63 0F 1F",
                                   "2E 0A 02 2B 19 07 2E 44 3F C0 00 00 2F 2F",
                                   "3E 0E 91 03 0F 1E 0C 05 40 00 01 19 A0 1F 3F",
                                   "4E 0E 0F 4F",
                                   "4E 0E 19 01 0F 4F",
                                   "5E 0E 0C 00 00 00 01 19 6F 0F 5F",
                                   "6E 0E 44 00 00 00 00 0F 1E 21 5A 1F 6F",
                                   "6E 0E 31 F6 0F 1E 55 08 40 59 00 00 00 00 00 00 1F 6F",
                                   "7E 0E 0C 00 00 00 01 19 6F 0F 7F",
                               });
}

TEST(FaultParameter, RefusesMalformedValues) {
  // 00 is an application Null, not the context tag 08 of arm 0, and 0E 0F gives that arm an
  // opening tag it must not have. The row starting with 5E closes with 0F where 5F is due. In the
  // last two rows a range end is empty or holds an enumerated value, which is not among its kinds.
  ExpectRefusals<BACnetFaultParameter>({
      {"00", "reject 4", "Did not receive an opening tag"},
      {"09 00", "reject 4", "Did not receive an opening tag"},
      {"0E 0F", "reject 4", "Invalid context number=[0]"},
      {"8E 8F", "reject 4", "Invalid context number=[8]"},
      {"2E 0B 01 00 00", "reject 6", "Decoded vendorId=[65536] exceeds Unsigned16"},
      {"5E 0E 0C 00 00 00 01 19 6F 0F 0F", "reject 4", "Failed to decode the faultParameters"},
      {"6E 0E 0F", "reject 4", "invalid tag for BACnetFaultParameterFaultOutOfRangeValue"},
      {"6E 0E 91 00 0F", "reject 4", "invalid tag for BACnetFaultParameterFaultOutOfRangeValue"},
  });
}

TEST(FaultParameter, OnlyArmsWithoutRequiredSettingsStartValid) {
  LogCapture log;
  std::string validity;
  // The loop runs one past the last arm: type 8 yields nothing that the wrapper will hold, so the
  // choice number stays 0 and the string gets a dash.
  for (uint8_t type = 0; type <= 8; ++type) {
    BACnetFaultParameter parameter;
    const bool isHeld =
        parameter.SetParameterAndTakeControl(BACnetFaultParameterBase::BACnetFaultParameterFactory(type));
    EXPECT_EQ(parameter.GetChoiceNumber(), isHeld ? type : 0);
    validity += !isHeld ? '-' : parameter.IsValid() ? 'y' : 'n';
  }
  // Types 0, 1 and 4 are valid at once: the first has no content, and the other two round-trip
  // with an empty list above.
  EXPECT_EQ(validity, "yynnynnn-");
}

TEST(FaultParameter, BeingHandedItsOwnArmChangesNothing) {
  BACnetFaultParameter parameter;
  // The raw pointer is kept so that the same arm can be handed over twice. On the second pass the
  // wrapper already owns it and has to recognise it; deleting the old arm before storing the new
  // one would destroy both.
  auto* arm = new BACnetFaultParameterFaultState;
  for (int time = 0; time < 2; ++time) {
    EXPECT_TRUE(parameter.SetParameterAndTakeControl(std::unique_ptr<BACnetFaultParameterBase>(arm)));
    EXPECT_EQ(Encoded(parameter), "4E 0E 0F 4F");
  }
}

TEST(FaultParameter, LifeSafetyIsValidOnceItHasItsReference) {
  LogCapture log;
  BACnetFaultParameterFaultLifeSafety arm;
  EXPECT_TRUE(arm.InsertFaultValueAndTakeControl(std::make_unique<BACnetLifeSafetyState>(LifeSafetyState::fault)));
  // A state that was never given a value is refused, and the list keeps the single entry that
  // shows in the octets below.
  EXPECT_FALSE(arm.InsertFaultValueAndTakeControl(std::make_unique<BACnetLifeSafetyState>()));
  EXPECT_FALSE(arm.IsValid());
  EXPECT_TRUE(arm.SetModePropertyReference(ObjectType::lifeSafetyPoint, 1, PropertyId::mode));
  // The instance does not fit 22 bits. The reference set just before survives the refusal, so the
  // arm still encodes.
  EXPECT_FALSE(arm.SetModePropertyReference(ObjectType::lifeSafetyPoint, UINT32_MAX, PropertyId::mode));
  EXPECT_EQ(Encoded(arm), "0E 91 03 0F 1E 0C 05 40 00 01 19 A0 1F");
}

TEST(FaultParameter, ARangeEndKeepsOnlyItsLastKind) {
  BACnetFaultParameterFaultOutOfRange arm;
  arm.minNormalValue.SetReal(1);
  // The integer replaces the real, since a range end holds one kind at a time. The octets below
  // therefore start with 31 F6, the integer -10.
  arm.minNormalValue.SetInteger(-10);
  EXPECT_FALSE(arm.UpdateValidity());
  arm.maxNormalValue.SetUnsigned(90);
  EXPECT_TRUE(arm.UpdateValidity());
  EXPECT_EQ(Encoded(arm), "0E 31 F6 0F 1E 21 5A 1F");
  // The number in brackets is the application tag of the kind, 3 for a signed integer, not a
  // position within the arm.
  EXPECT_EQ(Rendered(arm.minNormalValue), "FaultOutOfRangeValue(Integer[3])");
}

TEST(FaultParameter, ExtendedIsBuiltFromValidPartsOnly) {
  LogCapture log;
  BACnetFaultParameterFaultExtended arm;
  EXPECT_TRUE(arm.SetVendorId(555));
  // The refused number leaves vendor 555 in place, seen as 02 2B in the final octets.
  EXPECT_FALSE(arm.SetVendorId(65536));
  EXPECT_FALSE(arm.IsValid());
  EXPECT_TRUE(arm.SetExtendedFaultType(7));
  // An empty parameter holds neither a primitive nor a reference and cannot join the list.
  EXPECT_FALSE(arm.InsertParameterAndTakeControl(std::make_unique<BACnetEventParameterExtendedParameter>()));

  auto parameter = std::make_unique<BACnetEventParameterExtendedParameter>();
  EXPECT_TRUE(parameter->SetReferenceAndTakeControl(
      std::make_unique<BACnetDeviceObjectPropertyReference>(ObjectType::analogInput, 1, PropertyId::presentValue)));
  auto tagged = std::make_unique<BACnetPrimitiveUINT>(1);
  // Parameters are told apart by their application tags, so a primitive that carries a context tag
  // is refused. The reference set before must still be held after that.
  tagged->SetContextTagNumber(0);
  EXPECT_FALSE(parameter->SetPrimitiveAndTakeControl(std::move(tagged)));
  EXPECT_TRUE(parameter->HasPropertyValue());
  // An accepted primitive takes the place of the reference, which leaves the parameter with one
  // content.
  EXPECT_TRUE(parameter->SetPrimitiveAndTakeControl(std::make_unique<BACnetPrimitiveREAL>(1.5f)));
  EXPECT_FALSE(parameter->HasPropertyValue());

  EXPECT_TRUE(arm.InsertParameterAndTakeControl(std::move(parameter)));
  EXPECT_EQ(Encoded(arm), "0A 02 2B 19 07 2E 44 3F C0 00 00 2F");
  EXPECT_EQ(Rendered(arm), "FaultExtended(VendorId[0], ExtendedFaultType[1], Parameter[2])");
}

// The three families alike: the arm whose content fails is kept, invalid, and the wrapper does not encode.
TEST(ParameterWrappers, AnArmThatFailsStaysHeldUntilTheNextReset) {
  struct Case {
    std::unique_ptr<ParameterWrapper> wrapper;
    std::string_view hex;
    uint8_t choice;
  };
  // Each arm is recognised before its content fails: the first ends in the wrong closing tag, the
  // second lacks fields after its first two, and the third opens tag 2 without closing it. Number
  // 19 is a valid choice for notification parameters, though event parameters refuse it.
  Case cases[] = {
      {std::make_unique<BACnetFaultParameter>(), "5E 0E 0C 00 00 00 01 19 6F 0F 0F", 5},
      {std::make_unique<BACnetEventParameter>(), "5E 09 0A 1C 00 00 00 00 5F", 5},
      {std::make_unique<BACnetNotificationParameters>(), "FE 13 09 02 1A 04 C0 2E FF 13", 19},
  };
  LogCapture log;
  for (Case& failing : cases) {
    SCOPED_TRACE(std::string(failing.hex));
    EXPECT_EQ(DecodeFailure(*failing.wrapper, failing.hex), "reject 4");
    // This has to stop the test on failure, because the arm is dereferenced just below.
    ASSERT_NE(failing.wrapper->GetArm(), nullptr);
    EXPECT_EQ(failing.wrapper->GetChoiceNumber(), failing.choice);
    EXPECT_FALSE(failing.wrapper->GetArm()->IsValid());
    EXPECT_FALSE(failing.wrapper->IsValid());
    // Discards the lines that decoding logged, so the next Take holds the report from Encode
    // alone.
    log.Take();
    EXPECT_EQ(Encoded(*failing.wrapper), "abort 0");
    // The schema's name appears both in the message and as the reporting class, which lets one
    // check serve all three wrappers.
    const std::string name = failing.wrapper->GetSchema().name;
    EXPECT_EQ(ReporterOf(log.Take(), "Invalid " + name + " object"), "QVRBACnetStack::" + name + "::Encode");
    failing.wrapper->Reset();
    EXPECT_EQ(failing.wrapper->GetArm(), nullptr);
  }
}

}  // namespace
}  // namespace QVRBACnetStack
