// Subscribing to changes of value, and the notifications that report them.

#include <gmock/gmock.h>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"
#include "stack/services/cov/BACnetSubscribeCOVPropertyMultipleRequest.h"
#include "stack/services/cov/BACnetSubscribeCOVRequest.h"
#include "stack/services/errors/BACnetSubscribeCOVPropertyMultipleError.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Makes a new value on each call because its takers own what they get; 21.5 shows up in the
// expected octets as 44 41 AC 00 00.
std::unique_ptr<BACnetAbstractSyntaxType> RealValue() {
  return std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveREAL>(21.5f));
}

TEST(SubscribeCOV, DecodesEveryCombinationOfItsOptionalFields) {
  // The optional parts are the flag (29) and the lifetime (39): the four inputs carry neither,
  // only the flag, only the lifetime, and both, with 3C for 60.
  ExpectRoundTrips<BACnetSubscribeCOVRequest>({"09 12 1C 00 00 00 0A", "09 12 1C 00 00 00 0A 29 00",
                                               "09 12 1C 00 00 00 0A 39 00", "09 12 1C 00 00 00 0A 29 01 39 3C"});
  ExpectRoundTrips<BACnetSubscribeCOVPropertyRequest>(
      {"09 12 1C 00 00 00 0A 4E 09 55 4F", "09 12 1C 00 00 00 0A 4E 09 55 4F 5C 00 00 00 00",
       "09 12 1C 00 00 00 0A 29 01 39 3C 4E 09 57 19 02 4F 5C 3F 80 00 00"});
  // An optional field that is there but wrong gives reject 4, as 3E 3F does where a plain lifetime
  // is expected; a required field that is missing gives reject 5.
  ExpectRefusals<BACnetSubscribeCOVPropertyRequest>({
      {"", "reject 0"},
      {"09 12 1C 00 00 00 0A 29 01 3E 3F", "reject 4", "lifetime is present but malformed"},
      {"09 12 1C 00 00 00 0A 29 01 39 3C", "reject 5", "Failed to decode monitoredPropertyIdentifier"},
  });
}

// A cancellation carries neither the flag nor the lifetime (clause 21).
TEST(SubscribeCOVPropertyMultiple, RequestNeedsItsList) {
  // The list has to be present but may be empty: 4E 4F is accepted, while input that ends before
  // the list gets reject 5.
  ExpectRoundTrips<BACnetSubscribeCOVPropertyMultipleRequest>(
      {"09 12 19 01 4E 4F", "09 12 19 01 29 3C 39 05 4E 0C 00 00 00 0A 1E 0E 09 55 0F 29 01 1F 4F",
       "09 01 4E 0C 00 00 00 01 1E 0E 09 55 0F 29 00 1F 4F"});
  ExpectRefusals<BACnetSubscribeCOVPropertyMultipleRequest>({
      {"09 12", "reject 5", "Failed to decode listOfCovSubscriptionSpecifications"},
      {"09 12 1A 01", "reject 4", "issueConfirmedNotifications is present but malformed"},
      {"09 12 19 01", "reject 5", "Failed to decode listOfCovSubscriptionSpecifications"},
  });
}

TEST(SubscribeCOVPropertyMultiple, ErrorCarriesOneOfItsTwoForms) {
  constexpr const char* kWhole = "0E 91 05 91 1D 0F";
  constexpr const char* kFirstFailed = "1E 0C 00 00 00 0A 1E 09 55 1F 2E 91 01 91 1F 2F 1F";
  ExpectRoundTrips<BACnetSubscribeCOVPropertyMultipleError>({kWhole, kFirstFailed});
  ExpectRefusals<BACnetSubscribeCOVPropertyMultipleError>({{"2E 2F", "reject 0", "Invalid context tag choice=[2]"}});

  BACnetSubscribeCOVPropertyMultipleError error(ErrorClass::services, ErrorCode::serviceRequestDenied);
  EXPECT_EQ(Encoded(error), kWhole);
  error.SetFirstFailedSubscription({{ObjectType::analogInput, 10},
                                    BACnetPropertyReference(PropertyId::presentValue),
                                    {ErrorClass::object, ErrorCode::unknownObject}});
  EXPECT_EQ(Encoded(error), kFirstFailed);

  // Given both, the error counts; a copy keeps that alone, and equality looks at both.
  const BACnetSubscribeCOVPropertyMultipleError wholeOnly(ErrorClass::services, ErrorCode::serviceRequestDenied);
  // The subscription from above is still held: the encoding returns to the error form, but the
  // comparison with wholeOnly fails until a copy drops the subscription.
  error.SetError(ErrorClass::services, ErrorCode::serviceRequestDenied);
  EXPECT_EQ(Encoded(error), kWhole);
  EXPECT_FALSE(error.IsEqual(wholeOnly));
  const auto copy = CloneOf(error);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->GetFirstFailedSubscription().IsValid());
  EXPECT_TRUE(copy->IsEqual(wholeOnly));
  EXPECT_EQ(Encoded(*copy), kWhole);
}

TEST(COVNotification, IsBuiltAndDecodedAlikeInBothForms) {
  constexpr const char* kEmpty = "09 12 1C 02 00 00 04 2C 00 00 00 0A 39 00 4E 4F";
  constexpr const char* kOneValue = "09 12 1C 02 00 00 04 2C 00 00 00 0A 39 00 4E 09 55 2E 44 41 AC 00 00 2F 4F";
  // The month octet 4D is 77, which no calendar has, and the request still decodes as valid.
  constexpr const char* kMonth77 = "09 12 1C 02 00 00 04 2C 00 00 00 0A 39 00 4E 09 55 2E A4 7C 4D 01 01 2F 4F";
  ExpectRoundTrips<BACnetUnconfirmedCOVNotificationRequest>({kEmpty, kOneValue});
  EXPECT_TRUE(Decoded<BACnetUnconfirmedCOVNotificationRequest>(kMonth77).IsValid());
  ExpectRefusals<BACnetConfirmedCOVNotificationRequest>(
      {{"09 12 1C 00 00 00 04 2C 00 00 00 0A 39 00 4E 4F", "reject 6", "not a Device object, objectType=[0]"}});

  BACnetConfirmedCOVNotificationRequest request(0x12, 4, ObjectType::analogInput, 10, 0);
  EXPECT_EQ(Encoded(request), kEmpty);
  request.InsertPropertyValueAndTakeControl(
      std::make_unique<BACnetPropertyValue>(PropertyId::presentValue, RealValue()));
  EXPECT_EQ(Encoded(request), kOneValue);
  EXPECT_FALSE(request.IsEqual(Decoded<BACnetUnconfirmedCOVNotificationRequest>(kOneValue)));

  LogCapture log;
  // An object instance has 22 bits, so 4194303 is the largest and 4194304 is the first that does
  // not fit.
  EXPECT_FALSE(BACnetUnconfirmedCOVNotificationRequest(1, 4194304, ObjectType::analogInput, 10, 0).IsValid());
  EXPECT_THAT(log.Take(), testing::HasSubstr("Failed to set the initiating device identifier"));
}

TEST(COVNotification, AValueHandedTheValueItHoldsKeepsItAlsoWhenItRefusesTheCall) {
  BACnetCovValue entry;
  // The raw pointer is kept so that the same value can be handed over again; entry owns it from
  // the first call on, and the test does not delete it.
  auto* value = RealValue().release();
  ASSERT_TRUE(entry.SetCovValue(PropertyId::presentValue, std::unique_ptr<BACnetAbstractSyntaxType>(value)));
  LogCapture log;
  // A second unique_ptr now holds a value that entry owns already. The default-built time makes
  // the call fail, and the value must survive: had the refusal deleted it, the encoding below
  // would read freed memory.
  EXPECT_FALSE(entry.SetCovValue(PropertyId::presentValue, std::unique_ptr<BACnetAbstractSyntaxType>(value), {},
                                 BACnetPrimitiveTIME()));
  EXPECT_EQ(Encoded(entry), "09 55 2E 44 41 AC 00 00 2F");
  // Accepted this time, with the same pointer under another property and index 1. The entry must
  // not delete its old value before taking the new one, since they are one object.
  EXPECT_TRUE(entry.SetCovValue(PropertyId::statusFlags, std::unique_ptr<BACnetAbstractSyntaxType>(value), 1));
  EXPECT_EQ(Encoded(entry), "09 6F 19 01 2E 44 41 AC 00 00 2F");
}

TEST(COVNotificationMultiple, CarriesLocalTimesAndCanDropItsTimestamp) {
  constexpr int64_t kNoonUtc = 1714564800;  // 2024-05-01
  // Minutes, counted positive to the west: noon UTC becomes 11:00 local time, the 0B in the
  // timestamp and in the value's own time.
  constexpr int32_t kOneHourWest = 60;
  const std::string head = "09 12 1C 02 00 00 04 29 3C ";
  const std::string timestamp = "3E A4 7C 05 01 03 B4 0B 00 00 00 3F ";
  const std::string list = "4E 0C 00 00 00 0A 1E 09 57 19 02 2E 44 41 AC 00 00 2F 3C 0B 00 00 00 1F 4F";

  auto entry = std::make_unique<BACnetCovNotification>(ObjectType::analogInput, 10);
  LogCapture log;
  // A value without content is refused, and an entry that has received nothing else encodes to an
  // abort. Whatever this logs is thrown away by Take.
  EXPECT_FALSE(
      entry->InsertCovValueAndTakeControl(std::make_unique<BACnetCovValue>(PropertyId::presentValue, nullptr)));
  EXPECT_EQ(Encoded(*entry), "abort 0");
  log.Take();
  entry->InsertCovValueAndTakeControl(
      std::make_unique<BACnetCovValue>(PropertyId::priorityArray, RealValue(), 2, kNoonUtc, kOneHourWest));

  BACnetUnconfirmedCOVNotificationMultipleRequest request(0x12, 4, 60, kNoonUtc, kOneHourWest);
  BACnetCOVNotificationMultipleRequest& body = request;
  body.InsertCovNotificationAndTakeControl(std::move(entry));
  EXPECT_EQ(Encoded(request), head + timestamp + list);
  EXPECT_EQ(body.GetMinimumMemoryCount(), Hex(head + timestamp + list).size());
  // Called without a time it removes the timestamp but leaves the inserted list as it was.
  body.SetCOVNotificationMultipleRequest(0x12, 4, 60);
  EXPECT_EQ(Encoded(request), head + list);

  ExpectRoundTrips<BACnetConfirmedCOVNotificationMultipleRequest>(
      {head + timestamp + list, head + list, head + "4E 0C 00 00 00 0A 1E 1F 4F"});
  // Three ways to break the optional timestamp: a plain tag where 3E should open it, an end after
  // the date, and a closing 3F with no opening one.
  ExpectRefusals<BACnetConfirmedCOVNotificationMultipleRequest>({
      {head + "39 01 " + list, "reject 4", "timestamp is present but malformed"},
      {head + "3E A4 7C 05 01 03", "reject 4", "timestamp is present but malformed"},
      {head + "3F " + list, "reject 4", "timestamp is present but malformed"},
  });
}

}  // namespace
}  // namespace QVRBACnetStack
