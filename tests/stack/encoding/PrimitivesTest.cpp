/*
 * Checks the primitive values from both sides: what they encode to and print, and how they refuse
 * input that is cut short, malformed or out of range. One table of samples, each a value with its
 * octets and its text, drives the round-trip and the truncation tests; the later tests take single
 * rules such as comparison, setter limits, date patterns and character sets. Outcomes are compared
 * as strings: octets in hex on success, or "abort" or "reject" with a reason number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/primitives/Primitives.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// The pointer is shared because the samples are copied out of the initializer list in GetSamples,
// which a unique_ptr would not allow. Both texts must outlive the sample, as string literals do.
struct Sample {
  std::shared_ptr<const BACnetPrimitiveBase> value;
  const char* hex;
  const char* text;
};

template <class T>
Sample Of(const T& value, const char* hex, const char* text) {
  return {CloneOf(value), hex, text};
}

// Works on its own copy, so a temporary can be tagged in place inside the table. Tagged(2,
// BOOL(false)) gives 29 00: tag number 2 in the high four bits, 8 for the context class, length 1.
template <class T>
T Tagged(uint8_t number, T value) {
  value.SetContextTagNumber(number);
  return value;
}

// The round-trip test expects two samples to be equal exactly when datatype and text agree. A new
// sample must therefore not share its text with a different value of the same datatype.
std::vector<Sample> GetSamples() {
  // An application boolean carries its value in the tag octet (11), a context one in an octet of
  // its own (29 00). INT 128 takes two octets, as 80 alone would be -128. Contents longer than
  // four octets move the length behind the tag: 33 bits fill five octets with 7 bits unused, so 2D
  // 06 07 and the bits. The device identifier is 8 shifted left by 22 bits plus 389022, which
  // gives 02 05 EF 9E.
  return {
      Of(BACnetPrimitiveNULL(), "00", ""),
      Of(Tagged(20, BACnetPrimitiveNULL()), "F8 14", ""),
      Of(BACnetPrimitiveBOOL(true), "11", "true"),
      Of(Tagged(2, BACnetPrimitiveBOOL(false)), "29 00", "false"),
      Of(Tagged(15, BACnetPrimitiveBOOL(true)), "F9 0F 01", "true"),
      Of(BACnetPrimitiveUINT(0), "21 00", "0"),
      Of(BACnetPrimitiveUINT(256), "22 01 00", "256"),
      Of(BACnetPrimitiveUINT(UINT32_MAX), "24 FF FF FF FF", "4294967295"),
      Of(BACnetPrimitiveUINT64(1ull << 32), "25 05 01 00 00 00 00", "4294967296"),
      Of(Tagged(1, BACnetPrimitiveUINT64(1ull << 40)), "1D 06 01 00 00 00 00 00", "1099511627776"),
      Of(BACnetPrimitiveINT(127), "31 7F", "127"),
      Of(BACnetPrimitiveINT(128), "32 00 80", "128"),
      Of(BACnetPrimitiveINT(-128), "31 80", "-128"),
      Of(BACnetPrimitiveINT(-129), "32 FF 7F", "-129"),
      Of(BACnetPrimitiveINT(INT32_MIN), "34 80 00 00 00", "-2147483648"),
      Of(BACnetPrimitiveREAL(5), "44 40 A0 00 00", "5.0"),
      Of(BACnetPrimitiveREAL(1.0f / 3), "44 3E AA AA AB", "0.33333334"),
      Of(BACnetPrimitiveREAL(NAN), "44 7F C0 00 00", "nan"),
      Of(BACnetPrimitiveDOUBLE(1e20), "55 08 44 15 AF 1D 78 B5 8C 40", "1e+20"),
      Of(BACnetPrimitiveDOUBLE(0.1 + 0.2), "55 08 3F D3 33 33 33 33 33 34", "0.30000000000000004"),
      Of(BACnetPrimitiveOctSTRING(Octets()), "60", ""),
      Of(Tagged(3, BACnetPrimitiveOctSTRING(Hex("0102030405FF"))), "3D 06 01 02 03 04 05 FF", "0x0102030405FF"),
      Of(BACnetPrimitiveCharSTRING(""), "71 00", ""),
      Of(BACnetPrimitiveCharSTRING("\xE9", 5), "72 05 E9", "\xE9"),
      Of(Tagged(3, BACnetPrimitiveCharSTRING("Hello")), "3D 06 00 48 65 6C 6C 6F", "Hello"),
      Of(BACnetPrimitiveBitSTRING(Octets()), "81 00", ""),
      Of(BACnetStatusFlags(true, false, true, false), "82 04 A0", "b1010"),
      Of(Tagged(2, BACnetPrimitiveBitSTRING(std::vector(33, true))), "2D 06 07 FF FF FF FF 80",
         "b111111111111111111111111111111111"),
      Of(BACnetPrimitiveENUM(300), "92 01 2C", "Unknown Enumeration Value (300)"),
      Of(BACnetPrimitiveDATE(124, 5, 31, 5), "A4 7C 05 1F 05", "May, 31, 2024, Friday"),
      Of(Tagged(0, BACnetPrimitiveDATE(255, 14, 34, 255)), "0C FF 0E 22 FF",
         "Even Months, Even days of month, Unspecified Year, Unspecified Day of Week"),
      Of(BACnetPrimitiveTIME(255, 5, 59, 99), "B4 FF 05 3B 63", "*:05:59.99"),
      Of(BACnetPrimitiveObjectIdentifier(ObjectType::device, 389022), "C4 02 05 EF 9E", "device, 389022"),
  };
}

TEST(Primitives, EncodeDecodeCompareAndRender) {
  const auto samples = GetSamples();
  for (const auto& [value, hex, text] : samples) {
    SCOPED_TRACE(hex);
    // The buffer has just the size of the expected octets, so an encoder that asks for spare room
    // fails here.
    EXPECT_EQ(Encoded(*value, Hex(hex).size()), hex);
    // The minimum is a lower bound: it may fall short of the encoded size but not exceed it.
    EXPECT_LE(value->GetMinimumMemoryCount(), Hex(hex).size());
    EXPECT_EQ(value->GetValueString(), text);

    const auto decoded = value->Clone();
    decoded->Reset();
    // A reset value has nothing to encode. This proves that the octets seen after DecodeAll come
    // from decoding and not from the clone's earlier contents.
    EXPECT_EQ(Encoded(*decoded), "abort 0");
    ASSERT_TRUE(DecodeAll(*decoded, hex));
    EXPECT_EQ(Encoded(*decoded), hex);
    for (const Sample& other : samples) {
      // The context tag has no part in equality: BOOL(true) as 11 and as F9 0F 01 must compare
      // equal. The string_view makes this a comparison of characters instead of pointers.
      const bool same = other.value->GetDatatype() == value->GetDatatype() && std::string_view(other.text) == text;
      EXPECT_EQ(decoded->IsEqual(*other.value), same) << other.hex;
    }
  }
}

TEST(Primitives, EveryShortInputIsRefusedAndEveryShortBufferAsksForMoreRoom) {
  LogCapture log;
  for (const auto& [value, hex, text] : GetSamples()) {
    const auto octets = Hex(hex);
    // Stops one short of the full length, so 22 01 00 is tried with 0, 1 and 2 octets, both as
    // room to encode into and as input to decode.
    for (size_t size = 0; size < octets.size(); ++size) {
      SCOPED_TRACE(std::string(hex) + " cut to " + std::to_string(size));
      EXPECT_EQ(Encoded(*value, size), "abort 4");
      const auto target = value->Clone();
      // The reason depends on the datatype and on where the cut falls: no octets give "reject 0"
      // for an unsigned integer but "abort 0" for a character string.
      EXPECT_THAT(DecodeFailure(*target, ToHex(Octets(octets).first(size))),
                  testing::AnyOf("reject 0", "reject 4", "abort 0"));
      // The target began as a clone of an encodable value, so a failed decode must also clear what
      // was there before.
      EXPECT_FALSE(target->IsValid());
    }
  }
}

TEST(Primitives, MalformedInputGivesItsReasonUnderTheClassName) {
  // In the octets, 2A 00 01 is context tag 2 with length 2 where a boolean takes 1. A low digit of
  // E or F marks an opening or closing tag. 65 FF 00 01 00 01 announces 65537 octets and only one
  // follows. 82 04 F8 declares 4 unused bits, yet F8 ends in 1000, so one of the unused bits is
  // set.
  const struct {
    Datatype type;
    const char* hex;
    const char* outcome;
    const char* message;  // null for silence
  } kCases[] = {
      {Datatype::null, "01", "reject 4", "Invalid application NULL tag"},
      {Datatype::null, "4E", "reject 4", "got=[6]"},
      {Datatype::boolean, "29 02", "reject 10", "Invalid value for context boolean"},
      {Datatype::boolean, "2A 00 01", "reject 4", "LVT must be 1, got=[2]"},
      {Datatype::boolean, "15 01", "reject 4", "extended-length form"},
      {Datatype::boolean, "12", "reject 4", "Invalid value for application boolean"},
      {Datatype::boolean, "21 01", "reject 4", "Invalid tag number"},
      {Datatype::unsignedInteger, "", "reject 0", "Invalid parameters "},
      {Datatype::unsignedInteger, "F9", "reject 4", "Cannot extract Property length "},
      {Datatype::unsignedInteger, "31 05", "reject 4", "Invalid application tag"},
      {Datatype::unsignedInteger, "20", "reject 4", "Tag value out of range"},
      {Datatype::enumerated, "95 05 00 00 00 00 01", "reject 4", "Tag value out of range"},
      {Datatype::real, "43 00 00 00", "reject 4", nullptr},
      {Datatype::octetString, "3E 00 00 00 00 00 00", "reject 4", "opening or closing tag"},
      {Datatype::octetString, "65 FF 00 01 00 01 AA", "reject 4", "Not enough bytes to read"},
      {Datatype::characterString, "", "abort 0", nullptr},
      {Datatype::characterString, "3E 00 41 41 41 41 41", "reject 4", "opening or closing tag"},
      {Datatype::characterString, "70", "reject 4", "string length <= 0, [0]"},
      {Datatype::characterString, "72 07 41", "reject 6", "character set=[7]"},
      {Datatype::characterString, "74 00 41 42", "reject 0", "Not enough bytes to read"},
      {Datatype::bitString, "3F 00 00 00 00 00 00 00", "reject 4", "opening or closing tag"},
      {Datatype::bitString, "80 00", "reject 4", "missing unused-bits octet"},
      {Datatype::bitString, "81 03", "reject 10", "empty bit string"},
      {Datatype::bitString, "82 08 00", "reject 10", "0-7 range"},
      {Datatype::bitString, "82 04 F8", "reject 10", "final octet"},
      {Datatype::bitString, "83 00 AA", "reject 0", "Not enough bytes to read"},
      {Datatype::date, "A4 7C 0F 01 01", "reject 6", "Out-of-range date octets [124 15 1 1]"},
      {Datatype::date, "A3 7C 05 1F 05", "reject 4", nullptr},
      {Datatype::time, "B4 18 00 00 00", "reject 6", "Out-of-range time octets [24 0 0 0]"},
      {Datatype::objectIdentifier, "C4 00 00 00", "reject 4", "Message is too short. "},
  };
  LogCapture log;
  for (const auto& [type, hex, outcome, message] : kCases) {
    SCOPED_TRACE(hex);
    const auto value = PrimitiveFactory(type);
    EXPECT_EQ(DecodeFailure(*value, hex), outcome);
    EXPECT_FALSE(value->IsValid());
    if (message) {
      // The class part of the pattern is left open, but the line has to begin with the qualified
      // name of a primitive's own Decode.
      EXPECT_THAT(log.Take(),
                  testing::AllOf(HasSubstr(message),
                                 testing::ContainsRegex(
                                     "^::QVRBACnetStack::BACnetPrimitive[A-Za-z]+::Decode\\(\\) in file: src/")));
    }
    // For a case without a message this is the first look at the log, so it proves that the
    // refusal was silent.
    EXPECT_EQ(log.Take(), "");
  }
  // The 64-bit class is built directly, to show that it logs under its own name and not under that
  // of the 32-bit class.
  BACnetPrimitiveUINT64 wide;
  EXPECT_EQ(DecodeFailure(wide, "1E 00 00 00 00 00 00"), "reject 4");
  EXPECT_THAT(log.Take(), StartsWith("::QVRBACnetStack::BACnetPrimitiveUINT64::Decode()"));
  // A number without a primitive class gives null, so a caller with a datatype from outside has to
  // check the result.
  EXPECT_EQ(PrimitiveFactory(Datatype{13}), nullptr);
}

TEST(Primitives, NumbersCompareByValueAndRealsByBits) {
  BACnetPrimitiveUINT padded;
  // Leading zeros are accepted on input but not kept: three octets come in and the shortest form,
  // 21 05, goes out.
  ASSERT_TRUE(DecodeAll(padded, "23 00 00 05"));
  EXPECT_EQ(Encoded(padded), "21 05");
  EXPECT_TRUE(padded.IsEqual(BACnetPrimitiveUINT64(5)));
  // The low 32 bits of this number are 5 as well, so a comparison that narrowed to 32 bits would
  // wrongly call the two equal.
  EXPECT_FALSE(padded.IsEqual(BACnetPrimitiveUINT64((1ull << 32) + 5)));
  EXPECT_FALSE(padded.IsEqual(BACnetPrimitiveENUM(5)));
  // As floats, 0.0 and -0.0 are equal, but their sign bits differ. Comparing bits also lets the
  // NAN sample equal its decoded copy, which == would deny.
  EXPECT_FALSE(BACnetPrimitiveREAL(0.0f).IsEqual(BACnetPrimitiveREAL(-0.0f)));
  EXPECT_FALSE(BACnetPrimitiveDATE(1, 1, 1, 1).IsEqual(BACnetPrimitiveTIME(1, 1, 1, 1)));
}

TEST(Primitives, AnEnumerationKeepsItsDomainOnDecodingAndAssignment) {
  // Limits the domain by overriding SetValue alone; the checks below show that decoding and
  // assignment both respect it. The using declaration is needed because the struct's implicit
  // assignment operators hide the inherited ones, which take a plain BACnetPrimitiveENUM.
  struct OnOrOff : BACnetPrimitiveENUM {
    using BACnetPrimitiveENUM::operator=;
    bool SetValue(uint32_t value) override { return value <= 1 && BACnetPrimitiveENUM::SetValue(value); }
  } value;
  EXPECT_EQ(DecodeFailure(value, "91 05"), "reject 8");
  EXPECT_FALSE(value.IsValid());
  // Assignment brings the context tag along with the number, hence 29 01 and not 91 01.
  value = Tagged(2, BACnetPrimitiveENUM(1));
  EXPECT_EQ(Encoded(value), "29 01");
  // A refused assignment leaves the value invalid; it does not fall back to the 1 held before.
  value = BACnetPrimitiveENUM(2);
  EXPECT_FALSE(value.IsValid());
}

TEST(Primitives, SettersRefuseWhatDoesNotFit) {
  // Type and instance share 32 bits, 10 for the type and 22 for the instance, so the highest
  // values are 1023 and 4194303.
  EXPECT_TRUE(BACnetPrimitiveObjectIdentifier(ObjectType{1023}, 4194303).IsValid());
  EXPECT_FALSE(BACnetPrimitiveObjectIdentifier(ObjectType{1024}, 0).IsValid());
  EXPECT_FALSE(BACnetPrimitiveObjectIdentifier(ObjectType{0}, 4194304).IsValid());
  EXPECT_FALSE(BACnetPrimitiveDATE(124, 0, 1, 1).IsValid());
  EXPECT_FALSE(BACnetPrimitiveTIME(0, 0, 0, 100).IsValid());
  EXPECT_FALSE(BACnetPrimitiveOctSTRING(std::vector<uint8_t>(65536)).IsValid());
  // 524280 bits are 65535 full octets, the most a bit string takes. The value itself is accepted
  // and only the buffer is too small; one more bit is refused by the value.
  EXPECT_EQ(Encoded(BACnetPrimitiveBitSTRING(std::vector(524280, true))), "abort 4");
  EXPECT_FALSE(BACnetPrimitiveBitSTRING(std::vector(524281, true)).IsValid());
  // Tag number 255 is not taken, so the value still encodes with its application tag.
  EXPECT_EQ(Encoded(Tagged(255, BACnetPrimitiveUINT(1))), "21 01");

  BACnetPrimitiveCharSTRING text(std::string(255, 'a'));
  EXPECT_TRUE(text.IsValid());
  // SetValue stops at 255 octets. After the two refusals the text is invalid although GetLength
  // still reports 255, so the length says nothing about validity.
  EXPECT_FALSE(text.SetValue(std::string(256, 'b')));
  EXPECT_FALSE(text.SetValueFromRawEncoding("b", 6));
  EXPECT_FALSE(text.IsValid());
  EXPECT_EQ(text.GetLength(), 255u);
  EXPECT_TRUE(text.SetValueWithoutLengthCap(std::string(1000, 'c')));
  // 1000 characters and the character set octet make 1001, or 03 E9, and FE announces a length of
  // two octets. With the tag that is 1 + 3 + 1001 = 1005 octets, exactly the room given.
  EXPECT_THAT(Encoded(text, 1005), StartsWith("75 FE 03 E9 00 63"));
}

TEST(Primitives, AnOctetStringTakesAPartOfItself) {
  BACnetPrimitiveOctSTRING value(Hex("01 02 03"));
  // The argument is a view into the value's own octets, so SetValue must not give up or overwrite
  // its storage before it has taken the new contents.
  value.SetValue(value.GetValue().subspan(1));
  EXPECT_EQ(Encoded(value), "62 02 03");
}

TEST(Primitives, RenderTheirAttributes) {
  RenderAttributes attributes;
  // Attributes carry numbers where GetValueString gives names: the object type appears as 8 and
  // the value as "8,7", type before instance.
  Tagged(1, BACnetPrimitiveObjectIdentifier(ObjectType::device, 7)).GetAttributes(attributes);
  EXPECT_EQ(attributes, (RenderAttributes{{"context", "1"},
                                          {"datatype", "12"},
                                          {"datatypeLabel", "BACnetObjectIdentifier"},
                                          {"objectType", "8"},
                                          {"objectInstance", "7"},
                                          {"value", "8,7"}}));
}

TEST(Date, LenientDecodingKeepsOctetsThatWillNotEncode) {
  BACnetStackErrorContainer error;
  // Leniency is tied to this error container, so the guard has to be in place before Decode is
  // called with it. Without it, month 15 is refused with "reject 6", as in the table of malformed
  // input.
  LenientDateTimeGuard lenient(error);
  BACnetPrimitiveDATE date;
  ASSERT_EQ(date.Decode(Hex("A4 7C 0F FF 01"), error), 5u);
  EXPECT_TRUE(date.IsValid() && date.HasOutOfRangeOctets());
  EXPECT_EQ(date.GetValueString(), "Out of range: 15/*/2024, weekday 1");
  // The clone keeps the out-of-range octets and refuses to encode them, so they can be shown but
  // not sent on.
  EXPECT_EQ(Encoded(*date.Clone()), "abort 0");
  // Setting ordinary octets makes the date encodable again. February 30 passes because each octet
  // is checked for its own range and not against the calendar.
  date.SetValue(124, 2, 30, 255);
  EXPECT_EQ(Encoded(date), "A4 7C 02 1E FF");
}

TEST(Date, TellsPatternsAndOrdersWithoutTheWeekday) {
  using Date = BACnetPrimitiveDATE;
  // A missing weekday alone does not make a date a pattern, since year, month and day already name
  // one day.
  EXPECT_FALSE(Date(124, 12, 31, 255).IsPattern());
  // One pattern each for an open year, a special month (13), a special day (32) and a date of
  // which only the weekday is given.
  for (const Date& pattern : {Date(255, 5, 31, 5), Date(124, 13, 1, 1), Date(124, 1, 32, 1), Date(255, 255, 255, 1)}) {
    EXPECT_FALSE(pattern.IsSpecificOrFullyUnspecified()) << pattern.GetValueString();
  }
  EXPECT_TRUE(Date(255, 255, 255, 255).IsSpecificOrFullyUnspecified());
  EXPECT_TRUE(Date(124, 5, 31, 5) < Date(124, 6, 1, 1));
  EXPECT_FALSE(Date(124, 5, 31, 1) < Date(124, 5, 31, 5));
}

using Text = BACnetPrimitiveCharSTRING;
using enum CharacterSet;
using namespace std::string_view_literals;

TEST(CharacterString, AFailedEncodingKeepsTheTextOutOfTheLog) {
  LogCapture log;
  // Six characters and the character set octet make 7, the tag with its separate length takes 2,
  // and the room is 4. The log may show these sizes but not the text, and ElementsAre rejects
  // further lines.
  EXPECT_EQ(Encoded(Text("secret"), 4), "abort 4");
  EXPECT_THAT(
      log.TakeMessages(),
      ElementsAre("Error: Error_insufficient_space. max_length=[4], message_offset=[2], value.size+encoding=[7]"));
}

TEST(CharacterString, CountsCharactersInEachSet) {
  // Indexed by character set number, for the same five octets. UTF-8 reads C3 A9 as one character
  // and counts 4, set 5 counts each octet, and UCS-2 (4) rounds two and a half units up to 3.
  const size_t kCountBySet[] = {4, 2, 3, 2, 3, 5};
  for (uint8_t set = 0; set < std::size(kCountBySet); ++set)
    EXPECT_EQ(Text("h\xC3\xA9ll", set).GetCharacterCount(), kCountBySet[set]);
  EXPECT_TRUE(Text(std::string(20, 'a')).IsWithinCharacterLimit(20));
  EXPECT_FALSE(Text(std::string(21, 'a')).IsWithinCharacterLimit(20));
  // Twenty characters of at most four octets fill 80 octets, so 81 are too many whatever they
  // contain.
  EXPECT_FALSE(Text(std::string(81, '\x80')).IsWithinCharacterLimit(20));
  EXPECT_FALSE(Text("\xC0\x80").IsWellFormed());
  // C0 80 is an overlong form in UTF-8 but one ordinary unit in UCS-2, so the same octets pass
  // under set 4.
  EXPECT_TRUE(Text("\xC0\x80", 4).IsWellFormed());
}

TEST(CharacterString, ComparesCharactersAcrossSets) {
  EXPECT_TRUE(Text::TextEquals("\xE9", iso8859_1, "\xC3\xA9", utf8));
  // The literal needs sv because its first octet is zero, at which a plain C string would end.
  // Both sides are U+1F600.
  EXPECT_TRUE(Text::TextEquals("\0\x01\xF6\0"sv, ucs4, "\xF0\x9F\x98\x80", utf8));
  // The first two octets of an ibmDbcs text name its code page, so "AB" holds no characters and
  // equals an empty text.
  EXPECT_TRUE(Text::TextEquals("AB", ibmDbcs, "", ucs2));
  EXPECT_FALSE(Text::TextEquals("AB", utf8, "AB", jisX0208));
  // Malformed text equals nothing, not even the same octets.
  EXPECT_FALSE(Text::TextEquals("\xFF", utf8, "\xFF", utf8));
  // IsEqual also compares the character set, unlike TextEquals, which looks at the characters.
  EXPECT_FALSE(Text("A", 5).IsEqual(Text("A")));

  EXPECT_TRUE(Text::TextContains("alarm", utf8, "\0l\0a"sv, ucs2));
  EXPECT_FALSE(Text::TextContains("alarm", utf8, "", utf8));
  // A match has to begin on a character boundary: the units are AB and CD, and BC straddles them.
  EXPECT_FALSE(Text::TextContains("ABCD", ucs2, "BC", ucs2));
  // The code page is compared apart from the text: "cd" is found when both sides name CP, but not
  // under XX, and CP itself is not found as text.
  EXPECT_TRUE(Text::TextContains("CPabcd", ibmDbcs, "CPcd", ibmDbcs));
  EXPECT_FALSE(Text::TextContains("CPabcd", ibmDbcs, "XXcd", ibmDbcs));
  EXPECT_FALSE(Text::TextContains("CPabcd", ibmDbcs, "CPCP", ibmDbcs));
}

TEST(CharacterString, AReservedCharacterSetCanBeToldApartAndSkipped) {
  BACnetStackErrorContainer error;
  EXPECT_EQ(Text().DecodeWithContext(Hex("4A 09 41"), error, 4), 0u);
  EXPECT_TRUE(error.IsReservedCharacterSetReject());
  // Counts one tag octet and two of contents, and leaves the trailing 00 alone, so a caller can
  // step over the field.
  EXPECT_EQ(Text::MeasureReservedCharacterSetField(Hex("4A 09 41 00"), 4), 3u);
  // Zero means that there is no such field to skip: a known character set, another tag number, a
  // length of 3 with two octets left, an empty field and an opening tag.
  for (const char* hex : {"4A 05 41", "5A 09 41", "4B 09 41", "48", "4E 09 00 00 00 00 00"}) {
    EXPECT_EQ(Text::MeasureReservedCharacterSetField(Hex(hex), 4), 0u) << hex;
  }
}

}  // namespace

}  // namespace QVRBACnetStack
