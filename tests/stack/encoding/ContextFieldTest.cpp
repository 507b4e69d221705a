/*
 * Tests how a value is read and written as a numbered field of a larger structure, both as a
 * primitive and between an opening and a closing tag. ExpectFieldTwo decodes field 2 from each row
 * and checks length, outcome, validity and log together; EncodeField gives the octets or the
 * reason for their lack. An optional field may be absent without an error, but one that is there
 * and malformed is refused even when optional.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

struct FieldCase {
  const char* hex;
  Presence presence;
  size_t length;
  const char* outcome;
};

// A length of 0 with outcome "none" means an absent field: the value becomes invalid, yet no error
// is set and nothing is logged.
void ExpectFieldTwo(BACnetObjectBase& value, std::initializer_list<FieldCase> cases) {
  LogCapture log;
  for (const auto& [hex, presence, length, outcome] : cases) {
    SCOPED_TRACE(hex);
    // Starting from a valid value shows that the decoding itself takes the validity away, rather
    // than an earlier row.
    value.SetValid(true);
    BACnetStackErrorContainer error;
    EXPECT_EQ(value.DecodeWithContext(Hex(hex), error, 2, presence), length);
    EXPECT_EQ(Outcome(error), outcome);
    EXPECT_EQ(value.IsValid(), length != 0);
    EXPECT_EQ(!log.Take().empty(), error.IsSet());
  }
}

// Cuts the output to the length that the encoder returns. A failed encoding returns 0, so an empty
// output selects the outcome instead of octets.
std::string EncodeField(const BACnetObjectBase& value, uint8_t number, size_t room) {
  std::vector<uint8_t> output(room);
  BACnetStackErrorContainer error;
  output.resize(value.EncodeWithContext(output, error, number));
  return output.empty() ? Outcome(error) : ToHex(output);
}

using enum Presence;

TEST(ContextField, APrimitiveIsPresentAbsentOrMalformed) {
  BACnetPrimitiveUINT value;
  // Another tag, such as 21 or 39, or a closing tag means absence, which is an error only for a
  // required field: reject 5 at the end of input, reject 4 before another tag. 2E carries the
  // right number but opens a bracket where a primitive belongs, so even an optional field is
  // refused.
  ExpectFieldTwo(value, {{"29 05 FF", required, 2, "none"},
                         {"", optional, 0, "none"},
                         {"", required, 0, "reject 5"},
                         {"21 05", optional, 0, "none"},
                         {"39 05", required, 0, "reject 4"},
                         {"2F", optional, 0, "none"},
                         {"2F", required, 0, "reject 4"},
                         {"2E", optional, 0, "reject 4"},
                         {"F9", optional, 0, "reject 4"},
                         {"2A 05", optional, 0, "reject 4"}});
}

// An undecoded value serves as the simplest one that travels between an opening and a closing tag.
TEST(ContextField, AConstructedValueIsPresentAbsentOrMalformed) {
  BACnetStackUnknownAPDU value;
  ExpectFieldTwo(value, {{"2E 21 05 2F FF", required, 4, "none"},
                         {"", optional, 0, "none"},
                         {"", required, 0, "reject 5"},
                         {"3E", optional, 0, "none"},
                         {"3E", required, 0, "reject 4"},
                         {"F9", optional, 0, "reject 4"},
                         {"2E 22 05", optional, 0, "reject 0"},
                         {"2E 21 05", optional, 0, "reject 4"},
                         {"2E 21 05 3F", required, 0, "reject 4"}});
}

TEST(ContextField, EncodingTellsLackOfRoomFromOtherFailures) {
  BACnetStackUnknownAPDU constructed;
  // A value that was never decoded has nothing to write, and ample room does not change that: the
  // outcome is abort 0, not abort 4.
  EXPECT_EQ(EncodeField(constructed, 20, 6), "abort 0");
  ASSERT_TRUE(DecodeAll(constructed, "21 05"));
  EXPECT_EQ(EncodeField(constructed, 20, 6), "FE 14 21 05 FF 14");
  // Number 20 makes each bracket two octets long, so the field needs 2 + 2 + 2 = 6 and each
  // smaller room has to report a lack of room.
  for (size_t room = 0; room < 6; ++room) EXPECT_EQ(EncodeField(constructed, 20, room), "abort 4") << room;

  BACnetPrimitiveUINT primitive(5);
  EXPECT_EQ(EncodeField(primitive, 2, 2), "abort 0");
  // The number passed to EncodeWithContext does not tag a primitive by itself; the primitive has
  // to carry the same number already.
  primitive.SetContextTagNumber(2);
  EXPECT_EQ(EncodeField(primitive, 2, 2), "29 05");
  EXPECT_EQ(EncodeField(primitive, 2, 1), "abort 4");
}

TEST(ContextField, IsRefusedWhereAnApplicationTagBelongs) {
  BACnetStackErrorContainer error;
  EXPECT_FALSE(RefuseContextTaggedField(Hex("21 05"), error));
  // A context tag cut short is not reported here, and the error stays unset.
  EXPECT_FALSE(RefuseContextTaggedField(Hex("F9"), error));
  EXPECT_EQ(Outcome(error), "none");
  EXPECT_TRUE(RefuseContextTaggedField(Hex("29 05"), error));
  EXPECT_EQ(Outcome(error), "reject 4");
}

}  // namespace

}  // namespace QVRBACnetStack
