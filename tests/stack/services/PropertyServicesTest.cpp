/*
 * Checks the requests and acknowledgements that read and write properties, singly and in lists.
 * Most tests compare a message built through its interface with the expected octets, then run
 * octets through decoding and back, then list the refusals with their reasons. What runs through
 * them all is that a value's datatype follows from its object type and property, with its own tags
 * as the fallback. Range checks differ on purpose between building and decoding: a built message
 * refuses a bad priority, while a decoded one may keep it.
 */
#include <gtest/gtest.h>

#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/services/objects/BACnetCreateObjectRequest.h"
#include "stack/services/properties/BACnetListElementRequest.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"
#include "stack/services/properties/BACnetReadPropertyMultipleRequest.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

constexpr ObjectType kInput = ObjectType::analogInput;
constexpr PropertyId kValue = PropertyId::presentValue;

// The value is returned as an owner. Calls that take ownership get it directly, and calls that
// take a reference get *Real(...), whose temporary lives until the end of the whole expression.
std::unique_ptr<BACnetAbstractSyntaxType> Real(float number) {
  return std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveREAL>(number));
}

TEST(ReadProperty, RequestCoding) {
  // 29 00 is array index 0, which differs from no index at all and has to survive the round trip.
  ExpectRoundTrips<BACnetReadPropertyRequest>({"0C 00 00 00 01 19 55", "0C 00 00 00 01 19 55 29 00"});
  ExpectRefusals<BACnetReadPropertyRequest>({
      {"", "reject 5", "no service parameters"},
      {"0C 00 00 00 01", "reject 5", "Failed to decode propertyIdentifier"},
      {"0C 00 00 00 01 19 55 2E", "reject 4"},
  });

  // Type 1023 fills the ten upper bits and instance 4194303 the 22 lower ones, so the identifier
  // is FF FF FF FF.
  BACnetReadPropertyRequest request(ObjectType{1023}, 4194303, kValue, 0);
  EXPECT_EQ(Encoded(request), "0C FF FF FF FF 19 55 29 00");
  // Setting the request again without an index must drop the earlier index 0, so 29 00 is gone
  // from the octets.
  EXPECT_TRUE(request.SetReadPropertyRequest(kInput, 1, kValue));
  EXPECT_EQ(Encoded(request), "0C 00 00 00 01 19 55");
  // A refused change does not keep the former contents usable: the request is invalid afterwards.
  EXPECT_FALSE(request.SetReadPropertyRequest(kInput, 4194304, kValue));
  EXPECT_FALSE(request.IsValid());
}

TEST(ReadProperty, AnAckDecodesItsValueByTheDatatypeOfTheProperty) {
  ExpectRoundTrips<BACnetReadPropertyACK>({
      "0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F",
      "0C 02 00 00 01 19 4C 29 00 3E 21 07 3F",     // the size of an array
      "0C 02 00 00 01 19 1E 3E 3F",                 // an empty list
      "0C 00 00 00 01 1A 02 00 3E 0E 21 01 0F 3F",  // a proprietary property
  });
  // 91 3E is only an enumerated 62. The type name EngineeringUnits can come from nowhere but the
  // property, 75 hex, which is Units.
  const auto units = Decoded<BACnetReadPropertyACK>("0C 00 00 00 01 19 75 3E 91 3E 3F");
  EXPECT_EQ(units.GetPropertyValue()->GetObjectAt(0)->GetTypeName(), "EngineeringUnits");
}

TEST(ReadProperty, AnAckWithoutValueIsValidButDoesNotEncode) {
  // CloneIfValid giving a copy proves that the ack counts as valid without a value; the lack shows
  // up only when it is encoded.
  const auto ack = CloneIfValid(BACnetReadPropertyACK(kInput, 1, kValue, nullptr));
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(Encoded(*ack), "abort 0");
  EXPECT_EQ(Rendered(*ack), "ReadPropertyAck(<ObjectIdentifier>[0], <PropertyIdentifier>[1], PropertyValue[3])");
}

TEST(ReadProperty, AnAckHandedTheValueItHoldsKeepsIt) {
  BACnetReadPropertyACK ack(kInput, 1, kValue, nullptr);
  // The pointer is kept raw so that the second pass can hand the ack the very object it already
  // owns. Replacing the old value in the usual way would delete that object and leave the ack with
  // a dangling pointer, so the ack has to notice that both are the same.
  auto* value = new BACnetAbstractSyntaxType(std::make_unique<BACnetPrimitiveUINT>(7));
  for (int time = 0; time < 2; ++time) {
    ack.SetPropertyValueAndTakeControl(std::unique_ptr<BACnetAbstractSyntaxType>(value));
    EXPECT_EQ(ack.GetPropertyValue(), value);
    EXPECT_EQ(Encoded(ack), "0C 00 00 00 01 19 55 3E 21 07 3F");
  }
}

TEST(WriteProperty, Coding) {
  ExpectRoundTrips<BACnetWritePropertyRequest>({
      "0C 00 40 00 01 19 55 3E 44 41 AC 00 00 3F", "0C 00 40 00 01 19 55 3E 00 3F 49 08",
      "0C 00 40 00 01 19 55 29 01 3E 00 3F 49 11",  // the priority's range is for the processor to answer
  });
  // Most faults are in the structure and end in a reject: 5 where the value is missing, 4 where it
  // is malformed. The last two rows are well formed but hold a value that is not allowed, and
  // these fail with an error of class 2, property: code 37 is value out of range, code 41 a
  // character set that is not supported.
  ExpectRefusals<BACnetWritePropertyRequest>({
      {"", "reject 5", "no service parameters"},
      {"0C 00 40 00 01 19 55", "reject 5", "Failed to decode tag for propertyValue"},
      {"0C 00 40 00 01 19 55 49 08", "reject 5", "Missing or mistagged"},
      {"0C 00 40 00 01 19 55 3E", "reject 4", "ends at its opening tag"},
      {"0C 00 40 00 01 19 55 3E FE", "reject 4", "determine datatype"},
      {"0C 00 40 00 01 19 55 3E 00", "reject 4", "Failed to decode propertyValue"},
      {"0C 00 C0 00 01 19 54 3E 91 02 3F", "error 2/37"},     // a polarity that does not exist
      {"0C 00 40 00 01 19 4D 3E 72 06 41 3F", "error 2/41"},  // a reserved character set
  });
}

template <class Message>
std::string LinesOfDecoding(std::string_view hex) {
  // The capture has to exist before decoding starts, so that the returned text holds each line the
  // decode logs and is empty when there is none.
  LogCapture log;
  Message message;
  ExpectDecodes(message, hex);
  return log.Take();
}

// The write refuses such a value itself, as one of another datatype; decoding it is no fault to report.
TEST(WrittenValues, OfAnotherDatatypeDecodeWithoutALine) {
  // The text "60" for the Device's APDU_Timeout, for an Analog Value's Notification_Class, for a Calendar's Date_List:
  // each first attempt logs the refusal of the Unsigned or of the calendar entry.
  EXPECT_EQ(LinesOfDecoding<BACnetWritePropertyRequest>("0C 02 00 00 01 19 0B 3E 73 00 36 30 3F"), "");
  EXPECT_EQ(LinesOfDecoding<BACnetWritePropertyMultipleRequest>("0C 02 00 00 01 1E 09 0B 2E 73 00 36 30 2F 1F"), "");
  EXPECT_EQ(LinesOfDecoding<BACnetCreateObjectRequest>("0E 09 02 0F 1E 09 11 2E 73 00 36 30 2F 1F"), "");
  EXPECT_EQ(LinesOfDecoding<BACnetAddListElementRequest>("0C 01 80 00 01 19 17 3E 73 00 36 30 3F"), "");

  // What cannot be read by its own tags either is still reported, as the value's refusal: a value asked for by its own
  // tags is no unknown datatype.
  LogCapture log;
  BACnetWritePropertyRequest broken;
  // 75 03 announces a string of three octets, which are 00 36 3F. The string thus takes the
  // closing tag as its last character, and the value has no end under either reading.
  EXPECT_EQ(DecodeFailure(broken, "0C 02 00 00 01 19 0B 3E 75 03 00 36 3F"), "reject 4");
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("Failed to decode propertyValue"), std::string::npos);
  EXPECT_EQ(lines.find("unknown datatype"), std::string::npos) << lines;
}

// 4A 01 08 is 264, whose low octet is 8, a valid priority. It is reported as 0 instead, which lies
// outside 1 to 16 and so can still be refused later, whereas a priority that was not sent gives
// nullopt.
TEST(WriteProperty, APriorityBeyondOneOctetCannotPassForAValidOne) {
  EXPECT_EQ(Decoded<BACnetWritePropertyRequest>("0C 00 40 00 01 19 55 3E 00 3F 4A 01 08").GetPriority(), 0);
  EXPECT_EQ(Decoded<BACnetWritePropertyRequest>("0C 00 40 00 01 19 55 3E 00 3F").GetPriority(), std::nullopt);
}

TEST(WriteProperty, IsBuiltOnlyFromAValidValueAndPriority) {
  // Array index 2 is written before the value as 29 02, and priority 16 after it as 49 10.
  EXPECT_EQ(Encoded(BACnetWritePropertyRequest(kInput, 1, kValue, *Real(21.5f), 2, 16)),
            "0C 00 00 00 01 19 55 29 02 3E 44 41 AC 00 00 3F 49 10");
  // 0 and 17 are the nearest values on either side of the valid range.
  for (const uint8_t priority : {0, 17})
    EXPECT_FALSE(BACnetWritePropertyRequest(kInput, 1, kValue, *Real(1), {}, priority).IsValid());
  EXPECT_FALSE(BACnetWritePropertyRequest(kInput, 1, kValue, BACnetAbstractSyntaxType()).IsValid());
}

TEST(ReadPropertyMultiple, RequestCoding) {
  constexpr std::string_view kTwoObjects = "0C 00 00 00 01 1E 09 55 09 4D 1F 0C 00 00 00 02 1E 09 55 19 00 1F";
  BACnetReadPropertyMultipleRequest request;
  request.InsertReadAccessSpecification(kInput, 1, kValue);
  request.InsertReadAccessSpecification(kInput, 2, kValue, 0);
  // Object 1 comes back after object 2 was added. Its name joins the list already begun for object
  // 1 (09 55 09 4D) instead of opening a third entry.
  request.InsertReadAccessSpecification(kInput, 1, PropertyId::objectName);
  EXPECT_EQ(Encoded(request), kTwoObjects);
  ExpectRoundTrips<BACnetReadPropertyMultipleRequest>({kTwoObjects});
  // An object with an empty property list asks for nothing and is refused with the same reason as
  // a request without octets.
  ExpectRefusals<BACnetReadPropertyMultipleRequest>({{"", "reject 5"}, {"0C 00 00 00 01 1E 1F", "reject 5"}});
}

// Packed, type 1024 would read as Analog Input 1 and instance 4194304 as instance 0.
TEST(AccessLists, RefuseAnObjectIdentifierThatDoesNotFit) {
  const struct {
    ObjectType type;
    uint32_t instance;
  } outside[] = {{ObjectType{1024}, 1}, {kInput, 4194304}};
  for (const auto& [type, instance] : outside) {
    // The messages are new for each pair, so being invalid afterwards shows that the refused
    // insertion left no entry behind.
    BACnetReadPropertyMultipleRequest read;
    EXPECT_FALSE(read.InsertReadAccessSpecification(type, instance, kValue));
    EXPECT_FALSE(read.IsValid());
    BACnetReadPropertyMultipleACK ack;
    EXPECT_FALSE(ack.InsertReadAccessResult(type, instance, kValue, Real(1)));
    EXPECT_FALSE(ack.IsValid());
    BACnetWritePropertyMultipleRequest write;
    EXPECT_FALSE(write.InsertWriteAccessSpecification(type, instance, kValue, *Real(1)));
    EXPECT_FALSE(write.IsValid());
  }
  // The largest type and instance still fit, which fixes the limit from the other side.
  BACnetReadPropertyMultipleRequest edge;
  EXPECT_TRUE(edge.InsertReadAccessSpecification(ObjectType{1023}, 4194303, kValue));
  EXPECT_EQ(Encoded(edge), "0C FF FF FF FF 1E 09 55 1F");
}

TEST(ReadPropertyMultiple, AckCoding) {
  constexpr std::string_view kValueAndError = "0C 00 00 00 01 1E 29 55 4E 44 41 AC 00 00 4F 29 1C 5E 91 02 91 20 5F 1F";
  BACnetReadPropertyMultipleACK ack;
  // A null value is refused and adds nothing, and the ack can still be filled afterwards.
  EXPECT_FALSE(ack.InsertReadAccessResult(kInput, 1, kValue, nullptr));
  EXPECT_FALSE(ack.IsValid());
  ack.InsertReadAccessResult(kInput, 1, kValue, Real(21.5f));
  // A result is either a value, between 4E and 4F, or an error, between 5E and 5F. Here 91 02 91
  // 20 is class 2, property, with code 32, unknown property.
  ack.InsertReadAccessResult(kInput, 1, PropertyId::description,
                             BACnetError(ErrorClass::property, ErrorCode::unknownProperty));
  EXPECT_EQ(Encoded(ack), kValueAndError);
  ExpectRoundTrips<BACnetReadPropertyMultipleACK>({kValueAndError});
  ExpectRefusals<BACnetReadPropertyMultipleACK>({{"", "reject 0"}});
}

TEST(WritePropertyMultiple, Coding) {
  constexpr std::string_view kOneWrite = "0C 00 00 00 01 1E 09 55 2E 44 41 AC 00 00 2F 39 08 1F";
  BACnetWritePropertyMultipleRequest request;
  // Priority 17 is refused before anything is stored: the octets below hold the single write with
  // priority 8.
  EXPECT_FALSE(request.InsertWriteAccessSpecification(kInput, 1, kValue, *Real(21.5f), {}, 17));
  EXPECT_TRUE(request.InsertWriteAccessSpecification(kInput, 1, kValue, *Real(21.5f), {}, 8));
  EXPECT_EQ(Encoded(request), kOneWrite);
  ExpectRoundTrips<BACnetWritePropertyMultipleRequest>({kOneWrite});
  ExpectRefusals<BACnetWritePropertyMultipleRequest>({{"", "reject 5"}, {"0C 00 00 00 01 1E 1F", "reject 5"}});
}

// The request is kept, since the writes before the bad value must still be made.
TEST(WritePropertyMultiple, ClonesWithAValueThatItsPropertyCannotTake) {
  // This is the Polarity of 2 that a single WriteProperty refuses with error 2/37 while decoding.
  // In a list it must decode and be cloned, or the good writes ahead of it would be lost.
  const auto request = Decoded<BACnetWritePropertyMultipleRequest>("0C 00 C0 00 01 1E 09 54 2E 91 02 2F 1F");
  EXPECT_NE(CloneIfValid(request), nullptr);
}

}  // namespace
}  // namespace QVRBACnetStack
