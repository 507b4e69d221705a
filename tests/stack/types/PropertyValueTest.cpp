/*
 * Checks how property values, and the read requests and results that list them, are decoded, built
 * and encoded. The object type and property together decide the datatype a value is read as, so
 * decoding is given the object type from outside or takes it from the enclosing result. A value
 * that is readable but wrong for its property is kept and marked invalid, and the list can go on
 * after it; broken tags end the decode with an error. The last test counts list items across the
 * entries of one value, against a budget that is opened before decoding starts.
 */
#include <gtest/gtest.h>

#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/properties/BACnetPropertyValue.h"
#include "stack/types/properties/BACnetReadAccessResult.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "support/Coding.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Returned as a pointer because the property value and the read result take the value over, so
// each of them needs its own.
std::unique_ptr<BACnetAbstractSyntaxType> Unsigned(uint32_t number) {
  return std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveUINT>(number));
}

// Decodes `hex`, followed by the start of the list's next element, and says what came of it.
std::string DecodeFor(ObjectType objectType, const std::string& hex, BACnetPropertyValue& value) {
  BACnetStackErrorContainer error;
  // The two octets added here must stay unread. The count below then shows that decoding stopped
  // exactly at the end of the element, even when its value was found invalid.
  const size_t used = value.DecodeWithObjectType(Hex(hex + " 09 55"), objectType, error);
  // After an error the count has no meaning and is not compared.
  if (error.IsSet()) return Outcome(error);
  EXPECT_EQ(used, Hex(hex).size()) << hex;
  return std::string(value.IsValid() ? "valid" : "invalid") + (value.IsValueOutOfRange() ? ", out of range" : "") +
         (value.HasUnsupportedCharacterSet() ? ", character set" : "");
}

TEST(PropertyValue, RoundTripsAndTakesOnlyACommandPriority) {
  ExpectRoundTrips<BACnetPropertyValue>({"09 55 2E 21 05 2F", "09 55 2E 2F", "09 57 19 03 2E 0E 21 05 0F 2F 39 10"});
  // The arguments after the value are the array index, 3, and the priority, 1.
  BACnetPropertyValue value(PropertyId::presentValue, Unsigned(5), 3, 1);
  EXPECT_EQ(Encoded(value), "09 55 19 03 2E 21 05 2F 39 01");
  // A refused setter does not keep the former content: the value that encoded above now ends in
  // abort 0 until a later call succeeds.
  EXPECT_FALSE(value.SetPropertyValue(PropertyId::presentValue, Unsigned(5), {}, 17));
  EXPECT_EQ(Encoded(value), "abort 0");
  EXPECT_FALSE(value.SetPropertyValue(PropertyId::presentValue, nullptr));
  EXPECT_TRUE(value.SetPropertyValue(PropertyId::presentValue, Unsigned(6)));
  // Index 3 and priority 1 of the first value are gone, because the new call named neither.
  EXPECT_EQ(Encoded(value), "09 55 2E 21 06 2F");
  EXPECT_EQ(BACnetPropertyValue().Clone(), nullptr);
}

TEST(PropertyValue, ReadsPastAValueThatOnlyItsPropertyCannotTake) {
  // Up to the object type 200 row the tags are intact, so decoding reaches the end and only the
  // verdict differs. A lighting command with priority 17 is out of range and with 16 is valid. An
  // outer priority of 17, 0 or 257 makes the value invalid without the out of range mark; 257
  // would pass as 1 if it were cut to one octet. Type 200 has no known datatype, so context-tagged
  // content is taken as it is. The last four rows break the brackets, the index or the order and
  // are rejected.
  const struct {
    ObjectType objectType;
    const char* hex;
    const char* outcome;
  } cases[] = {
      {ObjectType::lightingOutput, "0A 01 7C 2E 09 01 59 11 2F 39 08", "invalid, out of range"},
      {ObjectType::lightingOutput, "0A 01 7C 2E 09 01 59 10 2F 39 08", "valid"},
      {ObjectType::binaryOutput, "09 54 2E 91 09 2F", "invalid, out of range"},
      {ObjectType::analogValue, "09 1C 2E 73 09 61 62 2F 39 08", "invalid, character set"},
      {ObjectType::analogValue, "09 55 2E 44 00 00 00 00 2F 39 11", "invalid"},
      {ObjectType::analogValue, "09 55 2E 44 00 00 00 00 2F 39 00", "invalid"},
      {ObjectType::analogValue, "09 55 2E 00 2F 3A 01 01", "invalid"},
      {ObjectType{200}, "09 55 2E 09 01 2F", "valid"},
      {ObjectType::analogValue, "09 1C 2E 73 09 61 62 3F", "reject 4"},
      {ObjectType::analogValue, "09 55 3E 44 00 00 00 00 3F", "reject 4"},
      {ObjectType::analogValue, "09 55 29 00", "reject 4"},
      {ObjectType::analogValue, "09 55 1E 1F 2E 00 2F", "reject 4"},
  };
  // One object serves all rows, so a decode must clear the marks of the one before. The second row
  // would otherwise still be reported as out of range.
  BACnetPropertyValue value;
  for (const auto& test : cases) EXPECT_EQ(DecodeFor(test.objectType, test.hex, value), test.outcome) << test.hex;
}

TEST(PropertyValue, KeepsWhatTheAnswerToARefusedWriteNeeds) {
  BACnetPropertyValue value;
  DecodeFor(ObjectType::lightingOutput, "0A 01 7C 2E 09 01 2F", value);
  // The command lacks nothing but its priority to the outer value, and it is stored as a lighting
  // command, not as loose octets.
  EXPECT_NE(value.GetValue()->GetAs<BACnetLightingCommand>(), nullptr);

  DecodeFor(ObjectType::binaryOutput, "09 54 2E 91 09 2F 39 08", value);
  const auto clone = CloneOf(value);
  // The clone must carry the mark, the property, the priority and the value itself, since these
  // tell which write was refused and why. ASSERT_NE stops here on null, before the pointer is
  // used.
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->IsValueOutOfRange());
  EXPECT_EQ(clone->GetPropertyIdentifier(), PropertyId::polarity);
  EXPECT_EQ(clone->GetPriority(), 8);
  EXPECT_EQ(Encoded(*clone->GetValue()), "91 09");
  // The value alone still encodes, but the whole does not, so an out of range value cannot be sent
  // on by mistake.
  EXPECT_EQ(Encoded(*clone), "abort 0");
}

TEST(ReadAccessSpecification, IsValidOnceItListsAProperty) {
  constexpr const char* kOneProperty = "0C 00 00 00 01 1E 09 57 19 03 1F";
  // An empty list that was decoded encodes again, while a specification built in code gives abort
  // 0 until it has its first property.
  ExpectRoundTrips<BACnetReadAccessSpecification>({kOneProperty, "0C 00 00 00 01 1E 1F"});
  BACnetReadAccessSpecification wanted(ObjectType::analogInput, 1);
  EXPECT_EQ(Encoded(wanted), "abort 0");
  wanted.InsertPropertyReferenceAndTakeControl(std::make_unique<BACnetPropertyReference>(PropertyId::priorityArray, 3));
  EXPECT_EQ(Encoded(wanted), kOneProperty);
}

TEST(ReadAccessResult, ReadsValuesByTheDatatypesOfItsObject) {
  // The object is of type 54, a lighting output. Its first result has a value in field 4, the
  // second an error in field 5, and both count as listed properties.
  constexpr const char* kCommandAndError = "0C 0D 80 00 01 1E 2A 01 7C 4E 09 01 4F 29 1C 5E 91 02 91 20 5F 1F";
  ExpectRoundTrips<BACnetReadAccessResult>({kCommandAndError, "0C 0D 80 00 01 1E 1F"});
  const auto decoded = Decoded<BACnetReadAccessResult>(kCommandAndError);
  ASSERT_EQ(decoded.CountListedProperties(), 2u);
  // The typed pointer is there only if the object type from the start of the result reached the
  // decoding of the value.
  EXPECT_NE(decoded.GetResults().GetObjectAt(0)->GetPropertyValue().GetAs<BACnetLightingCommand>(), nullptr);

  // An Unsigned where an Analog Input's Present_Value wants a REAL.
  LogCapture log;
  BACnetReadAccessResult mistyped;
  // The octets 21 05 are well formed, so the rejection comes from the datatype and not from the
  // tags.
  EXPECT_EQ(DecodeFailure(mistyped, "0C 00 00 00 01 1E 29 55 4E 21 05 4F 1F"), "reject 4");
  EXPECT_EQ(ReporterOf(log.Take(), "Failed to decode propertyValue"),
            "QVRBACnetStack::BACnetReadResult::DecodeWithObjectType");
}

TEST(ReadAccessResult, IsValidWhileAllItsResultsAre) {
  BACnetReadAccessResult result(ObjectType::analogInput, 1);
  // Unlike a read specification, a result without any entries can be encoded.
  EXPECT_EQ(Encoded(result), "0C 00 00 00 01 1E 1F");
  // Makes a new result on each call, because an insertion takes control of the one it is given.
  const auto valid = [] { return std::make_unique<BACnetReadResult>(PropertyId::presentValue, Unsigned(5)); };
  result.InsertReadResultAndTakeControl(valid());
  EXPECT_EQ(Encoded(result), "0C 00 00 00 01 1E 29 55 4E 21 05 4F 1F");
  // The invalid result goes between two valid ones, so a check of just the first or the last would
  // miss it.
  result.InsertReadResultAndTakeControl(std::make_unique<BACnetReadResult>());
  result.InsertReadResultAndTakeControl(valid());
  EXPECT_FALSE(result.IsValid());
}

TEST(ReadAccessEntries, ShareOneBudgetWithinAPropertyValue) {
  // Builds a value in brackets of tag 3 with one entry for each number in the list, each entry
  // repeating `item` that many times.
  const auto decode = [](Datatype datatype, const char* item, std::initializer_list<size_t> itemsPerEntry) {
    std::string hex = "3E ";
    for (const size_t count : itemsPerEntry) {
      hex += "0C 00 00 00 01 1E ";
      for (size_t index = 0; index < count; ++index) hex += item;
      hex += "1F ";
    }
    BACnetStackErrorContainer error;
    // Has to be alive during the whole decode, because the entries inside draw on the budget it
    // opens.
    const DecodeBudgetGuard budget(error);
    BACnetAbstractSyntaxType().DecodeByDatatype(Hex(hex + "3F"), error, 3, ObjectType::group, PropertyId::presentValue,
                                                datatype);
    return Outcome(error);
  };
  // No entry here has more than 4000 items, so a limit for each entry would not be reached. 4000 +
  // 96 = 4096 references pass and one more aborts.
  EXPECT_EQ(decode(Datatype::readAccessSpecification, "09 55 ", {4000, 96}), "none");
  EXPECT_EQ(decode(Datatype::readAccessSpecification, "09 55 ", {4000, 97}), "abort 1");
  // Results have a larger allowance: 4 x 4000 + 250 = 16250 pass, and 16251 abort.
  EXPECT_EQ(decode(Datatype::readAccessResult, "29 51 4E 10 4F ", {4000, 4000, 4000, 4000, 250}), "none");
  EXPECT_EQ(decode(Datatype::readAccessResult, "29 51 4E 10 4F ", {4000, 4000, 4000, 4000, 251}), "abort 1");
}

}  // namespace
}  // namespace QVRBACnetStack
