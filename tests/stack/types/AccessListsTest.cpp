// The lists of ReadPropertyMultiple, WritePropertyMultiple and CreateObject.

#include <gmock/gmock.h>

#include "stack/types/properties/lists/BACnetListOfReadAccessResults.h"
#include "stack/types/properties/lists/BACnetListOfReadAccessSpecifications.h"
#include "stack/types/properties/lists/BACnetListOfWriteAccessSpecifications.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr ObjectType kInput = ObjectType::analogInput;
constexpr PropertyId kValue = PropertyId::presentValue;

// Each copy ends in a space, so the results can be joined directly to further hex text.
std::string Repeated(std::string_view hex, size_t count) {
  std::string all;
  while (count-- > 0) all.append(hex).append(" ");
  return all;
}

// An entry for Analog Input 1 that lists `item` that many times.
std::string Entry(std::string_view item, size_t count) { return "0C 00 00 00 01 1E " + Repeated(item, count) + "1F "; }

std::unique_ptr<BACnetAbstractSyntaxType> UnsignedFive() {
  return std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveUINT>(5));
}

TEST(ReadResult, IsAValueOrAnError) {
  // Tag 2 holds the property and tag 3 an optional array index; then comes either a value in tag 4
  // or an error in tag 5. Any other tag there, such as 6E, is refused.
  ExpectRoundTrips<BACnetReadResult>({"29 55 4E 21 05 4F", "29 55 39 01 4E 4F", "29 55 5E 91 02 91 20 5F"});
  ExpectRefusals<BACnetReadResult>({{"29 55", "reject 5"}, {"29 55 6E 6F", "reject 4", "Invalid tag here"}});

  BACnetReadResult result(kValue, BACnetError(ErrorClass::property, ErrorCode::unknownProperty), 1);
  EXPECT_EQ(Encoded(result), "29 55 39 01 5E 91 02 91 20 5F");
  // Setting a value replaces the error, since the two exclude each other, but the property and
  // array index 1 stay.
  EXPECT_TRUE(result.SetPropertyValue(UnsignedFive()));
  EXPECT_EQ(Encoded(result), "29 55 39 01 4E 21 05 4F");
}

// The datatype depends on object type, property and array index together. Hex 57 is property 87,
// the priority array: index 0 reads its size as an Unsigned, index 1 one of its elements. Hex 02
// 00 is 512, the first proprietary property, whose type is unknown. The present value of an analog
// output is a Real, so the Unsigned in the last case fails and no octets are used.
TEST(ReadResult, ReadsItsValueAsThePropertysDatatype) {
  const std::pair<const char*, Datatype> cases[] = {
      {"29 57 39 00 4E 21 10 4F", Datatype::unsignedInteger},
      {"29 57 39 01 4E 00 4F", Datatype::priorityValue},
      {"2A 02 00 4E 09 01 4F", Datatype::unknownApdu},
      {"29 55 4E 21 05 4F", Datatype::none},
  };
  for (const auto& [hex, datatype] : cases) {
    BACnetReadResult result;
    BACnetStackErrorContainer error;
    const size_t used = result.DecodeWithObjectType(Hex(hex), ObjectType::analogOutput, error);
    EXPECT_EQ(used, datatype == Datatype::none ? 0 : Hex(hex).size()) << hex;
    EXPECT_EQ(result.GetPropertyValue().GetDatatypeAt(0), datatype) << hex;
  }
}

TEST(AccessLists, RoundTrip) {
  ExpectRoundTrips<BACnetListOfReadAccessSpecifications>(
      {"0C 00 00 00 01 1E 09 55 1F", "0C 00 00 00 01 1E 09 55 1F 0C 00 00 00 02 1E 09 4D 09 57 19 01 1F"});
  ExpectRoundTrips<BACnetListOfReadAccessResults>(
      {"0C 00 00 00 01 1E 1F",
       "0C 00 00 00 01 1E 29 55 4E 44 41 AC 00 00 4F 29 1C 5E 91 02 91 20 5F 1F 0C 00 00 00 02 1E 1F"});
  ExpectRoundTrips<BACnetListOfWriteAccessSpecifications>(
      {"0C 00 40 00 01 1E 09 55 2E 44 41 AC 00 00 2F 39 08 1F 0C 00 40 00 02 1E 09 55 2E 00 2F 09 51 2E 11 2F 1F"});
  // An object with no results may be listed, as 1E 1F above, but a list with no objects at all
  // cannot be encoded.
  EXPECT_EQ(Encoded(BACnetListOfReadAccessResults()), "abort 0");
}

TEST(AccessLists, BoundWhatOneMessageLists) {
  const char* write = "09 55 2E 00 2F";
  const char* result = "29 55 5E 91 02 91 20 5F";
  // The budget of 4096 properties is shared by all the entries of a message: 4000 + 96 just fits,
  // and so do 4096 entries of one property each.
  Decoded<BACnetListOfReadAccessSpecifications>(Entry("09 55", 4000) + Entry("09 55", 96));
  Decoded<BACnetListOfReadAccessSpecifications>(Repeated(Entry("09 55", 1), 4096));
  Decoded<BACnetListOfWriteAccessSpecifications>(Entry(write, 4000) + Entry(write, 96));
  // Results have no shared budget: 4096 in one entry and one more in the next pass, as the limit
  // applies to each list separately.
  Decoded<BACnetListOfReadAccessResults>(Entry(result, 4096) + Entry(result, 1));

  // The first case is one over, 4000 + 97 = 4097. In the second the budget is used up before the
  // empty entry is reached, so it aborts; with budget left, as in the third, the same entry is
  // rejected for being empty.
  ExpectRefusals<BACnetListOfReadAccessSpecifications>({
      {Entry("09 55", 4000) + Entry("09 55", 97), "abort 1", "budget of [4096]"},
      {Entry("09 55", 4096) + Entry("", 0), "abort 1", "budget of [4096]"},
      {Entry("09 55", 1) + Entry("", 0), "reject 5", "empty listOfPropertyReferences"},
      {"", "reject 0"},
  });
  // 4097 writes in one entry hit the element limit of that list, while the same number spread over
  // two entries hits the shared budget. The number of entries has its own limit of 4096.
  ExpectRefusals<BACnetListOfWriteAccessSpecifications>({
      {Entry(write, 4000) + Entry(write, 97), "abort 1", "budget of [4096]"},
      {Entry(write, 4097), "abort 1", "element count"},
      {Repeated(Entry(write, 1), 4097), "abort 1", "WriteAccessSpecification count"},
      {Entry("", 0), "reject 5", "empty listOfProperties"},
      {"0C 00 00 00 01 1E 09 55 2E 00 2F 2F", "reject 4", "closing tag"},
  });
  // Here the count of entries is limited too, even though all of them are empty.
  ExpectRefusals<BACnetListOfReadAccessResults>({
      {Entry(result, 4097), "abort 1", "element count"},
      {Repeated(Entry("", 0), 4097), "abort 1", "element count"},
  });
}

TEST(AccessLists, GroupReadsByObjectButKeepWritesInOrder) {
  BACnetListOfReadAccessSpecifications reads;
  BACnetListOfReadAccessResults results;
  BACnetListOfWriteAccessSpecifications writes;
  // Instance 1 comes back after instance 2, which separates grouping from order: reads and results
  // join its three items in one entry, while writes start a new entry so that they are carried out
  // in the order given.
  for (const uint32_t instance : {1, 1, 2, 1}) {
    EXPECT_TRUE(reads.Insert(kInput, instance, kValue));
    EXPECT_TRUE(results.Insert(kInput, instance, kValue, UnsignedFive()));
    EXPECT_TRUE(writes.Insert(kInput, instance, kValue, *UnsignedFive()));
  }
  // Builds the expected octets: `first` items for instance 1, one for instance 2, then `last` more
  // for instance 1, or no third entry when `last` is 0.
  const auto expected = [](const char* item, size_t first, size_t last) {
    return ToHex(Hex(Entry(item, first) + "0C 00 00 00 02 1E " + item + " 1F " + (last ? Entry(item, last) : "")));
  };
  EXPECT_EQ(Encoded(reads), expected("09 55", 3, 0));
  EXPECT_EQ(Encoded(results), expected("29 55 4E 21 05 4F", 3, 0));
  EXPECT_EQ(Encoded(writes), expected("09 55 2E 21 05 2F", 2, 1));

  EXPECT_FALSE(results.Insert(kInput, 1, kValue, nullptr));
  // Instance 3 is not listed yet, so this also shows that a refused insert leaves no empty entry
  // behind.
  EXPECT_FALSE(results.Insert(kInput, 3, kValue, nullptr));
  EXPECT_EQ(Encoded(results), expected("29 55 4E 21 05 4F", 3, 0));
  // Priorities run from 1 to 16, so 17 is refused.
  EXPECT_FALSE(writes.Insert(kInput, 3, kValue, *UnsignedFive(), {}, 17));
  // An instance number has 22 bits and ends at 4194303; this is one more.
  EXPECT_FALSE(writes.Insert(kInput, 4194304, kValue, *UnsignedFive()));
  EXPECT_EQ(Encoded(writes), expected("09 55 2E 21 05 2F", 2, 1));

  LogCapture log;
  // The entry's opening takes six octets and each result six more, so a limit of 12 is reached
  // after the first result. Running out of room must not be logged as a bad item.
  EXPECT_EQ(Encoded(results, 12), "abort 4");
  EXPECT_THAT(log.Take(), Not(HasSubstr("Error encoding a list item")));
}

TEST(AccessLists, KeepAWriteThatItsPropertyCannotTake) {
  // A lighting command with priority 17, then a sound write.
  const auto writes = Decoded<BACnetListOfWriteAccessSpecifications>(
      "0C 0D 80 00 01 1E 0A 01 7C 2E 09 01 1C 42 48 00 00 59 11 2F 09 51 2E 11 2F 1F");
  ASSERT_TRUE(writes.IsValid());
  const auto& values = writes.GetObjectAt(0)->GetListOfProperties();
  ASSERT_EQ(values.GetSize(), 2u);
  // The first write is kept and marked instead of failing the whole list, so the write after it is
  // still reached and can be judged separately.
  EXPECT_TRUE(values.GetObjectAt(0)->IsValueOutOfRange());
  EXPECT_TRUE(values.GetObjectAt(1)->IsValid());
  EXPECT_TRUE(CloneOf(writes)->IsEqual(writes));
}

TEST(SequenceOfPropertyValue, KeepsAndReportsUntypedValuesOnlyWhenLenient) {
  // Present_Value; a Weekly_Schedule that is none; an Effective_Period that is an Unsigned; a context-tagged name.
  const std::vector<uint8_t> octets =
      Hex("09 55 2E 21 01 2F  09 7B 2E 19 01 2F  09 20 2E 21 01 2F  09 4D 2E 0E 0F 2F  1F");
  BACnetSequenceOfPropertyValue values;
  BACnetStackErrorContainer error;
  // The 9 shows that the decoder clears old contents instead of appending to them.
  std::vector<uint32_t> untyped{9};
  EXPECT_EQ(values.DecodeWithObjectType(octets, ObjectType::schedule, error,
                                        BACnetSequenceOfPropertyValue::Mode::lenient, &untyped),
            octets.size() - 1);
  EXPECT_EQ(Outcome(error), "none");
  EXPECT_EQ(values.GetSize(), 4u);
  // Positions count from 0, so 2 is the Effective_Period with its application-tagged Unsigned. The
  // two context-tagged values at 1 and 3 are kept but not reported.
  EXPECT_THAT(untyped, ElementsAre(2));

  // Without the lenient mode the same octets are refused as a whole: nothing is used and the list
  // is left invalid.
  EXPECT_EQ(values.DecodeWithObjectType(octets, ObjectType::schedule, error), 0u);
  EXPECT_EQ(Outcome(error), "reject 4");
  EXPECT_FALSE(values.IsValid());
}

TEST(SequenceOfPropertyValue, SharesOneBudgetEvenWhenLenient) {
  // Each List_Of_Group_Members stays within the budget of property references; the two together do not.
  const std::vector<uint8_t> octets = Hex(Repeated("09 35 2E " + Entry("09 55", 2049) + "2F", 2));
  BACnetSequenceOfPropertyValue values;
  BACnetStackErrorContainer error;
  // Lenient mode forgives a value of the wrong type but not a spent budget, so the decode aborts
  // instead of keeping the second value untyped.
  EXPECT_EQ(values.DecodeWithObjectType(octets, ObjectType::group, error, BACnetSequenceOfPropertyValue::Mode::lenient),
            0u);
  EXPECT_EQ(Outcome(error), "abort 1");
}

}  // namespace
}  // namespace QVRBACnetStack
