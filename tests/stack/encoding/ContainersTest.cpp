/*
 * Exercises the two containers that hold a run of BACnet values: a list of one element type, and a
 * holder for values whose type is known only from their tags. Octets are decoded, compared, picked
 * apart and encoded again, and refusals are checked by outcome and log text. The holder can also
 * keep values as plain encoded octets, which have to compare and read like decoded ones.
 */
#include <gmock/gmock.h>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/AccessEnums.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using Any = BACnetAbstractSyntaxType;
using Numbers = BACnetSequenceOf<BACnetPrimitiveUINT>;

std::string Repeated(std::string_view hex, size_t count) {
  std::string text;
  while (count-- > 0) text += hex;
  return text;
}

// Builds a holder whose REAL values went in as encoded octets, in contrast to Decoded<Any>, which
// fills it with decoded elements.
Any EncodedOnly(std::initializer_list<float> values) {
  Any any;
  for (const float value : values) any.InsertEncodedObject(BACnetPrimitiveREAL(value));
  return any;
}

TEST(SequenceOf, DecodesUpToAClosingTagOrTheEnd) {
  ExpectRoundTrips<Numbers>({"21 01", "21 01 21 02", "21 02 21 01"});
  Numbers list;
  BACnetStackErrorContainer error;
  // Decoding stops before the closing tag 5F and returns 2, so that the caller can read the
  // bracket itself; the 21 08 behind it is not touched.
  EXPECT_EQ(list.Decode(Hex("21 07 5F 21 08"), error), 2u);
  // Nothing between brackets is a valid empty list, whereas empty input without brackets is
  // refused in the next test.
  EXPECT_EQ(list.DecodeWithContext(Hex("1E 1F"), error, 1), 2u);
  EXPECT_TRUE(list.IsValid() && list.IsEmpty());
  EXPECT_TRUE(list.IsEqual(BACnetSequenceOf<BACnetPrimitiveREAL>()));
}

TEST(SequenceOf, RefusesContextTagsOnPrimitivesExceptAccessEvents) {
  ExpectRefusals<Numbers>({
      {"", "reject 4", "Invalid parameters"},
      {"21 01 F9", "reject 4", "decoding tag"},
      {"21 01 09 01", "reject 4", "BACnetPrimitiveUINT>::Decode"},
  });
  EXPECT_EQ(Decoded<BACnetSequenceOf<BACnetAccessEvent>>("09 01").GetSize(), 1u);
}

TEST(SequenceOf, LimitsDecodingButNotInserting) {
  // The limit of 4096 elements binds the decoder alone. Emplace adds number 4097, which makes 2 *
  // 4097 = 8194 octets, but decoding those octets again aborts and leaves the list empty.
  auto list = Decoded<Numbers>(Repeated("2101", 4096));
  EXPECT_TRUE(list.Emplace(1));
  EXPECT_EQ(list.GetMinimumMemoryCount(), 2u * 4097);
  ExpectRefusals(list, {{Encoded(list), "abort 1", "ELEMENTS=[4096]"}});
  EXPECT_TRUE(list.IsEmpty());
}

TEST(SequenceOf, AnInvalidElementSpoilsTheListAndItsCopy) {
  Numbers list;
  EXPECT_FALSE(list.InsertObjectAndTakeControl(nullptr));
  // An element added without a value cannot be encoded. Copying the list must not hide that, so
  // the copy fails to encode as well.
  list.Emplace();
  EXPECT_EQ(Encoded(Numbers(list)), "abort 0");
}

TEST(AbstractSyntax, KeepsBracketsAndUndecodedElements) {
  ExpectRoundTrips<Any>({"21 05", "0E 21 05 0F", "1E 21 05 1F", "0E 21 05 1E 1F 0F", "09 05", "21 05 FE 20 00 FF 20"});
  // Tag number 32 needs a second octet in both brackets: 2 for FE 20, 1 for the NULL and 2 for FF
  // 20 make 5.
  EXPECT_EQ(Decoded<Any>("FE 20 00 FF 20").GetMinimumMemoryCount(), 5u);
}

TEST(AbstractSyntax, BoundsWhatOneValueMayHold) {
  // Brackets count as one element together with all that they enclose, so 32 nested pairs give a
  // size of 1. One pair more exceeds the depth limit, just as one NULL more than 32500 exceeds the
  // element limit.
  EXPECT_EQ(Decoded<Any>(Repeated("0E", 32) + Repeated("0F", 32)).GetSize(), 1u);
  EXPECT_EQ(Decoded<Any>(Repeated("00", 32500)).GetSize(), 32500u);
  ExpectRefusals<Any>({
      {Repeated("0E", 33) + Repeated("0F", 33), "reject 0", "nested deeper than [32]"},
      {Repeated("00", 32501), "abort 1", "MAX_ELEMENTS_PER_VALUE=[32500]"},
      {"0E 21 05 1F", "reject 4", "Expected a closing tag with tagNumber=[0]"},
      {"0E 21 05", "reject 4", "Error decoding the tag "},
      {"21 05 D0", "reject 4", "Invalid primitive choice"},
      {"25 05 01 00 00 00 00", "reject 4", "Unable to decode the Primitive"},
  });
}

TEST(AbstractSyntax, ProprietaryValueNeedsItsOwnBrackets) {
  Any any;
  BACnetStackErrorContainer error;
  EXPECT_EQ(any.DecodeProprietaryValue(Hex("3E 3F"), error, 3), 2u);
  // The result of 4 covers both brackets and the value between them; the trailing 00 is left to
  // the caller.
  EXPECT_EQ(any.DecodeProprietaryValue(Hex("3E 21 05 3F 00"), error, 3), 4u);
  EXPECT_EQ(any.DecodeProprietaryValue(Hex("3E 21 05 4F"), error, 3), 0u);
  EXPECT_EQ(Outcome(error), "reject 4");
  EXPECT_FALSE(any.IsValid());
}

TEST(AbstractSyntax, EncodedOctetsStandForTheirValues) {
  const Any encoded = EncodedOnly({1});
  const auto held = Decoded<Any>("44 3F 80 00 00");
  EXPECT_TRUE(encoded.IsEqual(held) && held.IsEqual(encoded) && encoded.IsEqual(Any(encoded)));
  EXPECT_FALSE(held.IsEqual(EncodedOnly({2})) || held.IsEqual(EncodedOnly({1, 1})));
  {
    // A held value longer than the other's octets is simply not equal to them.
    LogCapture log;
    const auto longer = Decoded<Any>("44 3F 80 00 00 44 3F 80 00 00");
    EXPECT_FALSE(longer.IsEqual(encoded) || encoded.IsEqual(longer));
    EXPECT_EQ(log.Take(), "");
  }
  // A REAL takes five octets, one for the tag and four for the value, so a room of four ends in an
  // abort.
  EXPECT_EQ(Encoded(encoded, 4), "abort 4");

  Any scratch;
  // The source is const, so scratch is passed along as the place for the decoded value.
  EXPECT_EQ(Any::DecodeEncodedSinglePrimitive(&encoded, scratch)->GetNumericValue(), 1.0);
  EXPECT_NE(encoded.GetObjectByDatatypeOrDecodeEncoded(Datatype::real, &scratch), nullptr);
  EXPECT_EQ(encoded.GetObjectByDatatypeOrDecodeEncoded(Datatype::boolean, &scratch), nullptr);

  const Any pair = EncodedOnly({1, 2});
  // Two values are not a single primitive, so the argument itself comes back undecoded.
  EXPECT_EQ(Any::DecodeEncodedSinglePrimitive(&pair, scratch), &pair);
  EXPECT_EQ(Encoded(*pair.GetObjectByDatatypeAndTakeControl(Datatype::real, 1)), "44 40 00 00 00");
  EXPECT_EQ(pair.GetObjectByDatatypeAndTakeControl(Datatype::real, 2), nullptr);

  // A value that is no Real after the one asked for is reported, and the one asked for is answered all the same.
  Any mixed = EncodedOnly({1});
  mixed.InsertEncodedObject(BACnetPrimitiveUINT(5));
  LogCapture log;
  EXPECT_EQ(Encoded(*mixed.GetObjectByDatatypeAndTakeControl(Datatype::real, 0)), "44 3F 80 00 00");
  EXPECT_THAT(log.Take(), testing::HasSubstr("Failed to decode an object with datatype=[4]"));
}

TEST(AbstractSyntax, PicksValuesByPositionAndDatatype) {
  auto any = Decoded<Any>("21 00 21 01 31 02 21 03 21 04");
  // The index is a position among all values, not a count of those with the datatype: position 0
  // holds an unsigned value, and the signed one is found at 2.
  EXPECT_EQ(any.GetObjectByDatatype(Datatype::signedInteger, 0), nullptr);
  EXPECT_EQ(Encoded(*any.GetObjectByDatatypeAndTakeControl(Datatype::signedInteger, 2)), "31 02");
  EXPECT_EQ(any.GetDatatypeAt(5), Datatype::none);
  // The arguments are a start and a count. Three values from position 3 would run past the five
  // held, so the call is refused and nothing is dropped.
  EXPECT_FALSE(any.KeepObjectRange(3, 3));
  EXPECT_TRUE(any.KeepObjectRange(2, 2));
  EXPECT_EQ(Encoded(any), "31 02 21 03");
}

}  // namespace
}  // namespace QVRBACnetStack
