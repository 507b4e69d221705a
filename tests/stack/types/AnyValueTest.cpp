// The container's decoding by datatype and from text, the object factory, and the optional values.

#include <gmock/gmock.h>

#include "stack/types/BACnetOptionalValues.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using Any = BACnetAbstractSyntaxType;

// One decoding under a given datatype. Object type and property are needed as well, because for
// enumerated values they choose the class and with it the permitted range.
struct TypedCase {
  ObjectType objectType;
  PropertyId property;
  Datatype datatype;
  const char* hex;
  // The elements, or the outcome of the failure.
  const char* expected;
};

// Decodes with context tag 3 as the enclosing tag, so well-formed input starts with 3E and ends
// with 3F. The result is the rendered list of elements without the type name in front, or the
// outcome if no octets were used.
std::string DecodeTyped(const TypedCase& typed) {
  const std::vector<uint8_t> octets = Hex(typed.hex);
  Any any;
  BACnetStackErrorContainer error;
  const size_t used = any.DecodeByDatatype(octets, error, 3, typed.objectType, typed.property, typed.datatype);
  // Checked before the early return, so a failed decoding too must leave every nesting level it
  // entered.
  EXPECT_EQ(error.GetNestingDepth(), 0);
  EXPECT_EQ(any.IsValid(), used != 0);
  if (used == 0) return Outcome(error);
  EXPECT_EQ(used, octets.size());
  return Rendered(any).substr(any.GetTypeName().size());
}

// The datatype decides over the property: a binary input's present value is read as Real when the
// table says so. For enumerated values the property refines the choice: 91 02 is outside the
// present value's range, becomes an EventState for the event state, and stays a plain Enumerated
// for the description.
TEST(TypedDecoding, TheDatatypePicksTheClassOfEachElement) {
  constexpr ObjectType kInput = ObjectType::binaryInput;
  constexpr PropertyId kValue = PropertyId::presentValue;
  // An empty pair of tags is refused for a present value of type Real but is an empty list for the
  // time stamps. Without a datatype the tag of each element picks the class: 09 01 becomes
  // UnknownAPDU, 0E 0F a nested container and 00 a Null. D0 is a reserved application tag and is
  // refused, as is a closing tag of another number.
  const TypedCase cases[] = {
      {kInput, kValue, Datatype::real, "3E 44 3F 80 00 00 44 3F 80 00 00 3F", "(<Real>, <Real>)"},
      {kInput, kValue, Datatype::real, "3E 3F", "reject 4"},
      {kInput, kValue, Datatype::real, "3E 44 3F 80 00 00 21 01 3F", "reject 4"},
      {kInput, kValue, Datatype::real, "3E 44 3F 80 00 00", "reject 4"},
      {kInput, kValue, Datatype::real, "2E 44 3F 80 00 00 2F", "reject 4"},
      {kInput, kValue, Datatype::enumerated, "3E 91 02 3F", "reject 8"},
      {kInput, PropertyId::eventState, Datatype::enumerated, "3E 91 02 3F", "(<EventState>)"},
      {kInput, PropertyId::description, Datatype::enumerated, "3E 91 02 3F", "(<Enumerated>)"},
      {kInput, PropertyId::eventTimeStamps, Datatype::timeStamp, "3E 3F", "()"},
      {kInput, PropertyId::eventTimeStamps, Datatype::timeStamp, "3E 19 01 19 02 3F", "(<TimeStamp>, <TimeStamp>)"},
      {kInput, kValue, Datatype::any, "3E 00 0E 0F 3F", "(<Null>, <AbstractSyntaxType>)"},
      {kInput, kValue, Datatype::none, "3E 3F", "()"},
      {kInput, kValue, Datatype::none, "3E 09 01 0E 0F 00 3F", "(<UnknownAPDU>, <AbstractSyntaxType>, <Null>)"},
      {kInput, kValue, Datatype::none, "3E 00 4F", "reject 4"},
      {kInput, kValue, Datatype::none, "3E 00 D0 3F", "reject 4"},
  };
  for (const TypedCase& typed : cases) EXPECT_EQ(DecodeTyped(typed), typed.expected) << typed.hex;
}

TEST(TypedDecoding, RefusesAValueNestedTooDeep) {
  // The loop below uses up the nesting levels. The decoding after it then has none left and must
  // stop with a reject, although 3E 00 3F is a well-formed Null.
  BACnetStackErrorContainer error;
  while (error.EnterNesting()) continue;
  EXPECT_EQ(Any().DecodeByDatatype(Hex("3E 00 3F"), error, 3, {}, {}, Datatype::null), 0u);
  EXPECT_EQ(Outcome(error), "reject 0");
}

TEST(TypedDecoding, ReportsDatesThatWereTakenLeniently) {
  BACnetStackErrorContainer error;
  // Leniency is tied to this error container for the guard's lifetime, which spans all three
  // decodings below.
  const LenientDateTimeGuard lenient(error);
  Any any;
  // The date has month 15 (0F), which is kept under the guard and flagged instead of refused.
  any.DecodeByDatatype(Hex("3E A4 7C 0F 01 01 B4 00 00 00 00 3F"), error, 3, {}, {}, Datatype::dateTime);
  EXPECT_TRUE(any.HasOutOfRangeDateOrTime());
  any.Decode(Hex("0E B4 18 00 00 00 0F"), error);
  EXPECT_TRUE(any.HasOutOfRangeDateOrTime());
  // The second time has hour 24 (18 hex) and this one hour 23 (17 hex). The flag goes down again,
  // so it describes the latest decoding and does not accumulate.
  any.Decode(Hex("0E B4 17 00 00 00 0F"), error);
  EXPECT_FALSE(any.HasOutOfRangeDateOrTime());
}

TEST(ObjectFactory, EachValueAnswersTheCodeItWasMadeFor) {
  // The counter is wider than the code: an 8-bit counter would wrap from 255 to 0 and the loop
  // would never end.
  for (unsigned code = 0; code <= UINT8_MAX; ++code) {
    const auto datatype = static_cast<Datatype>(code);
    LogCapture log;
    const Datatype made = Any::ObjectFactory(datatype)->GetDatatype();
    // The factory logs when it does not know a code, and the test uses that to tell a placeholder
    // from a real class. A new capture for each code keeps their messages apart.
    const bool isUnknown = !log.Take().empty();

    Datatype expected = isUnknown ? Datatype::unknownApdu : datatype;
    // These two codes share another datatype's class, so the value answers with that class's code
    // instead of the one requested.
    if (datatype == Datatype::any) expected = Datatype::abstractSyntaxType;
    if (datatype == Datatype::binaryLightingPV) expected = Datatype::enumerated;
    EXPECT_EQ(made, expected) << code;
  }
}

TEST(ObjectFactory, HasAClassForEveryDatatypeOfAProperty) {
  // Inclusive ranges of the codes that have a class; a pair such as 20 and 20 stands for a single
  // code. The check works both ways, so a class added to or removed from the factory has to be
  // matched here.
  const std::pair<unsigned, unsigned> runs[] = {{0, 12},    {17, 18},   {20, 20},   {22, 27},   {33, 33},   {35, 35},
                                                {62, 82},   {84, 89},   {92, 106},  {116, 117}, {126, 126}, {134, 139},
                                                {143, 147}, {193, 193}, {197, 234}, {244, 244}};
  LogCapture unknownCodes;
  for (unsigned code = 0; code <= UINT8_MAX; ++code) {
    const bool hasClass = std::ranges::any_of(runs, [&](auto run) { return code >= run.first && code <= run.second; });
    EXPECT_EQ(Any::ObjectFactory(static_cast<Datatype>(code))->GetDatatype() != Datatype::unknownApdu, hasClass)
        << code;
  }
  // Drops the messages about unknown codes, since this test judges by the datatype alone.
  unknownCodes.Take();
}

// Numbers are decimal and must fill the whole text: "+042" is 42, while "0x10" and "42 " with its
// trailing space are refused. Overflow fails, as with 4294967296 for a 32-bit unsigned, but
// underflow does not: 1e-50 becomes a Real zero, and -1e-400 a Double zero that keeps its sign.
TEST(ValuesFromText, AcceptsOnlyTheWholeTextOfAValueInRange) {
  const struct {
    Datatype datatype;
    // Pairs are joined by a semicolon, but an object identifier takes a comma: "8,389022" packs
    // type 8 and the instance into 02 05 EF 9E. Type 1024 exceeds 10 bits and instance 4194304
    // exceeds 22.
    const char* text;
    const char* hex;
    std::vector<const char*> refused;
  } cases[] = {
      {Datatype::null, "", "00", {}},
      {Datatype::boolean, "1", "11", {"", "true", "2", "-0"}},
      {Datatype::unsignedInteger, "+042", "21 2A", {"-1", " 42", "42 ", "4294967296", "0x10", "++1"}},
      {Datatype::signedInteger, "-5", "31 FB", {"2147483648", "+-5"}},
      {Datatype::real, "-inf", "44 FF 80 00 00", {"1e50", "0x1p3", "NAN", "infinity", "1,5"}},
      {Datatype::real, "1e-50", "44 00 00 00 00", {"1e39", "-1e39"}},
      {Datatype::doubleReal, "1.5", "55 08 3F F8 00 00 00 00 00 00", {"1e309"}},
      {Datatype::doubleReal, "-1e-400", "55 08 80 00 00 00 00 00 00 00", {"-1e400"}},
      {Datatype::octetString, "x0aff", "62 0A FF", {"x0"}},
      {Datatype::characterString, "A", "72 00 41", {}},
      {Datatype::bitString, "b101", "82 05 A0", {"b2"}},
      {Datatype::enumerated, "300", "92 01 2C", {"on"}},
      {Datatype::date, "2024-05-01 (3)", "A4 7C 05 01 03", {"2024-15-01 (3)"}},
      {Datatype::time, "12:00:00.00", "B4 0C 00 00 00", {"24:00:00.00"}},
      {Datatype::objectIdentifier, "8,389022", "C4 02 05 EF 9E", {"1024,1", "8,4194304", "8", "8;1"}},
      {Datatype::dateTime, "2024-05-01 (3);12:00:00.00", "A4 7C 05 01 03 B4 0C 00 00 00", {"2024-05-01 (3)", ";"}},
      {Datatype::dateRange, "2024-05-01 (3);2024-05-02 (4)", "A4 7C 05 01 03 A4 7C 05 02 04", {"2024-05-01 (3);"}},
  };
  for (const auto& [datatype, text, hex, refused] : cases) {
    Any any;
    EXPECT_TRUE(any.DecodeString(datatype, text)) << text;
    for (const char* bad : refused) EXPECT_FALSE(any.DecodeString(datatype, bad)) << bad;
    // Encoded after the refused texts on purpose: it shows that a failed parse neither replaces
    // nor adds to the value that was accepted first.
    EXPECT_EQ(Encoded(any), hex);
  }
  EXPECT_FALSE(Any().DecodeString(Datatype::timeStamp, "1"));
}

TEST(OptionalValues, HoldNullOrTheirOwnType) {
  const std::pair<Datatype, const char*> cases[] = {
      {Datatype::optionalUnsigned, "21 05"},
      {Datatype::optionalCharacterString, "72 00 41"},
      {Datatype::optionalReal, "44 42 28 00 00"},
      {Datatype::optionalDouble, "55 08 3F F8 00 00 00 00 00 00"},
      {Datatype::optionalInteger, "31 FB"},
      {Datatype::optionalDate, "A4 FF FF FF FF"},
      {Datatype::optionalDatePattern, "A4 7C 0D 01 FF"},
      {Datatype::optionalTimePattern, "B4 FF 00 00 00"},
      {Datatype::optionalBinaryPV, "91 01"},
      {Datatype::optionalBinaryLightingPV, "91 04"},
      {Datatype::optionalDoorValue, "91 03"},
      {Datatype::optionalBitString, "82 05 A0"},
      {Datatype::optionalOctetString, "61 01"},
      {Datatype::optionalPriorityFilter, "83 00 FF FF"},
      {Datatype::optionalAny, "0E 21 05 0F"},
      {Datatype::optionalDateTime, "1E A4 7C 05 1F 05 B4 0C 00 00 00 1F"},
      {Datatype::optionalDateTimePattern, "1E A4 7C 0D 01 FF B4 0C 00 00 00 1F"},
  };
  for (const auto& [datatype, hex] : cases) {
    const auto value = Any::ObjectFactory(datatype);
    // A value fresh from the factory is neither null nor set, and an invalid value does not even
    // equal itself.
    EXPECT_FALSE(value->IsValid() || value->IsEqual(*value));
    ExpectRoundTrips(*value, {"00", hex});
    // 11 is an application-tagged Boolean and 29 01 is context tag 2, which none of these types
    // accepts.
    ExpectRefusals(*value, {{"", "reject 0"}, {"11", "reject 4"}, {"29 01", "reject 4"}});
  }
  const auto null = Decoded<BACnetOptionalReal>("00");
  EXPECT_TRUE(null.IsNull() && !null.IsValue());
  // The count is that of a tagged Real, one tag octet plus four, even though the null held here
  // encodes to one.
  EXPECT_EQ(null.GetMinimumMemoryCount(), 5u);
  EXPECT_EQ(Rendered(Decoded<BACnetOptionalAny>("0E 0F")), "OptionalAny(Any)");
}

TEST(OptionalValues, RefuseWhatTheirValueCannotBe) {
  ExpectRefusals<BACnetOptionalReal>({
      {"21 05", "reject 4", "Invalid BACnetOptionalReal application tag=[2]"},
      {"09 05", "reject 4", "BACnetOptionalReal variants are application-tagged"},
  });
  ExpectRefusals<BACnetOptionalBinaryPV>({{"91 02", "reject 8", "Failed to decode value"}});
  // Month 13 (0D) stands for odd months. That is a pattern, so the plain date refuses what the
  // date pattern type accepts above.
  ExpectRefusals<BACnetOptionalDate>({{"A4 7C 0D 01 FF", "reject 6", "date pattern"}});
  ExpectRefusals<BACnetOptionalDateTime>({
      {"1E A4 7C 0D 01 FF B4 0C 00 00 00 1F", "reject 6", "date pattern"},
      {"19 01", "reject 4", "decode datetime"},
      {"21 01", "reject 4", "decode null"},
  });

  // With the guard in place the same pattern is taken, and all five octets are used.
  BACnetStackErrorContainer error;
  const LenientDateTimeGuard lenient(error);
  EXPECT_EQ(BACnetOptionalDate().Decode(Hex("A4 7C 0D 01 FF"), error), 5u);
}

}  // namespace
}  // namespace QVRBACnetStack
