/*
 * Checks landing calls, landing doors and car calls of lifts. A call status names a floor and
 * exactly one command, a direction or a destination, plus an optional text; the lists wrap several
 * entries between opening and closing tags. Floors end at 255 even though the encoding could carry
 * more, so 256 is tried both through decoding and through the building calls. LogCapture collects
 * the messages that some of these refusals write.
 */
#include <gmock/gmock.h>

#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/types/lifts/BACnetAssignedLandingCalls.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/lifts/BACnetLandingDoorStatus.h"
#include "stack/types/lifts/BACnetLiftCarCallList.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

TEST(LandingCallStatus, CarriesEitherCommand) {
  // Tag 1 is a direction and tag 2 a destination. 1A 04 00 is direction 1024, so the direction may
  // take two octets.
  ExpectRoundTrips<BACnetLandingCallStatus>({"09 03 19 01", "09 03 29 01", "09 FF 29 FF 3A 00 47", "09 03 1A 04 00"});
  EXPECT_EQ(Rendered(Decoded<BACnetLandingCallStatus>("09 03 29 01 39 00")),
            "LandingCallStatus(FloorNumber[0], Destination[2], FloorText[3])");
  // After the floor a context tag 1 or 2 must follow: a missing tag, an application tag and a text
  // in its place are refused with different messages. 3E 3F is a constructed tag where the text
  // should be primitive.
  ExpectRefusals<BACnetLandingCallStatus>({
      {"0A 01 00 19 01", "error 2/37", "floorNumber=[256]"},
      {"09 03 2A 01 00", "error 2/37", "destination=[256]"},
      {"09 03", "reject 4", "Failed to decode tag"},
      {"09 03 11", "reject 4", "not a context tag"},
      {"09 03 39 00", "reject 4", "Invalid tag at this location"},
      {"09 03 19 01 3E 3F", "reject 4", "malformed optional floorText"},
  });
}

TEST(LandingCallStatus, IsBuiltWithOneCommandAndATextThatFits) {
  LogCapture log;
  const auto status = BACnetLandingCallStatus::CreateWithDirection(3, LiftCarDirection::up, "G");
  EXPECT_EQ(Encoded(*status), "09 03 19 03 3A 00 47");
  // The destination replaces the direction, and after the refused text the earlier G is gone as
  // well.
  status->SetDestination(9);
  EXPECT_FALSE(status->SetFloorText(std::string(256, 'x')));
  EXPECT_EQ(Encoded(*status), "09 03 29 09");

  // An empty text is left out of the encoding.
  EXPECT_EQ(Encoded(*BACnetLandingCallStatus::CreateWithDestination(3, 255, "")), "09 03 29 FF");
  // Building fails in two ways: a destination of 256 returns null, while a text that is too long
  // returns an object that is invalid. Callers have to check for both.
  EXPECT_EQ(BACnetLandingCallStatus::CreateWithDestination(3, 256), nullptr);
  EXPECT_FALSE(BACnetLandingCallStatus::CreateWithDestination(3, 255, std::string(300, 'x'))->IsValid());
  EXPECT_THAT(log.Take(), HasSubstr("using destination"));
}

TEST(LandingCallStatus, WithoutACommandCannotBeAssignedOrRendered) {
  LogCapture log;
  const BACnetLandingCallStatus empty;
  auto status = Decoded<BACnetLandingCallStatus>("09 03 19 01");
  // Assigning a status without a command makes the target invalid and logs a message, but the
  // target still reports its former direction.
  status = empty;
  EXPECT_FALSE(status.IsValid());
  EXPECT_TRUE(status.HasDirection());
  EXPECT_THAT(log.Take(), HasSubstr("must either use Direction or Destination"));
  RenderElementList elements;
  EXPECT_FALSE(empty.GetElements(elements));
  BACnetLandingCallStatus named;
  // With a floor text but no command, rendering stops after the floor number, so the text does not
  // appear.
  named.SetFloorText("G");
  EXPECT_EQ(Rendered(named), "LandingCallStatus(FloorNumber[0])");
}

TEST(LiftLists, HoldFloorsUpTo255) {
  // Each entry is a pair of floor and direction, and an empty list is well-formed when it arrives
  // as octets.
  ExpectRoundTrips<BACnetAssignedLandingCalls>({"0E 0F", "0E 09 01 19 03 0F", "0E 09 01 19 03 09 FF 19 04 0F"});
  ExpectRoundTrips<BACnetLandingDoorStatus>({"0E 0F", "0E 09 01 19 00 09 02 19 01 0F"});
  ExpectRoundTrips<BACnetLiftCarCallList>({"0E 0F", "0E 21 01 21 FF 0F"});
  ExpectRoundTrips<BACnetLandingCall>({"09 01 19 03", "09 FF 19 00"});
  ExpectRoundTrips<BACnetLandingDoor>({"09 01 19 00", "09 FF 19 01"});
  ExpectRefusals<BACnetAssignedLandingCalls>({{"0E 0A 01 00 19 01 0F", "error 2/37", "floorNumber=[256]"}});
  ExpectRefusals<BACnetLandingDoorStatus>({{"0E 0A 01 00 19 01 0F", "error 2/37", "FloorNumber=[256]"}});
  // 22 01 2C is 300. The index counts from 0, so this third entry is index 2.
  ExpectRefusals<BACnetLiftCarCallList>({{"0E 21 01 21 02 22 01 2C 0F", "error 2/37", "300 at index [2]"}});
}

TEST(LiftLists, AreInvalidUntilAnEntryIsAccepted) {
  LogCapture log;
  BACnetAssignedLandingCalls calls;
  // A null and an entry without content are both refused. A list that has accepted nothing cannot
  // be encoded, unlike the decoded empty lists above.
  EXPECT_FALSE(calls.InsertLandingCall(nullptr));
  EXPECT_FALSE(calls.InsertLandingCall(std::make_unique<BACnetLandingCall>()));
  EXPECT_EQ(Encoded(calls), "abort 0");
  EXPECT_TRUE(calls.InsertLandingCall(std::make_unique<BACnetLandingCall>(2, LiftCarDirection::down)));
  EXPECT_EQ(Encoded(calls), "0E 09 02 19 04 0F");

  BACnetLandingDoorStatus doors;
  EXPECT_TRUE(doors.InsertLandingDoor(std::make_unique<BACnetLandingDoor>(2, DoorStatus::opened)));
  EXPECT_TRUE(doors.IsEqual(Decoded<BACnetLandingDoorStatus>("0E 09 02 19 01 0F")));

  BACnetLiftCarCallList floors;
  auto floor = std::make_unique<BACnetPrimitiveUINT>(256);
  // InsertFloorNumber moves from the pointer only when it accepts the entry, so the same object
  // can be corrected to 255 and offered again.
  EXPECT_FALSE(floors.InsertFloorNumber(std::move(floor)));
  ASSERT_NE(floor, nullptr) << "a refused entry stays the caller's";
  floor->SetValue(255);
  EXPECT_TRUE(floors.InsertFloorNumber(std::move(floor)));
  EXPECT_EQ(Encoded(floors), "0E 21 FF 0F");
}

}  // namespace
}  // namespace QVRBACnetStack
