// The codec's features, shown on classes made up for the purpose.

#include <gmock/gmock.h>

#include "stack/encoding/codec/BACnetChoice.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A CHOICE that holds one arm on the heap.
struct Reading : Constructed<Reading, BACnetChoice> {
  static const Schema kSchema;
  using BACnetChoice::Emplace;
};

// The tag picks the arm: context arms by their number, application arms by their datatype. The
// name of the arm fills the %s in encodeFailed, and badTag supplies the words and the reason when
// no tag can be read.
constinit const Schema Reading::kSchema{
    .name = "BACnetReading",
    .encodeFailed = "Failed to encode the %s choice",
    .arms =
        {
            ContextArm<BACnetPrimitiveNULL>(0, "None"),
            ContextArm<BACnetPrimitiveBOOL>(1, "Flag"),
            ContextArm<BACnetSequenceOf<BACnetPrimitiveUINT>>(20, "Counts").AtMost(9, "count %u at index [%u]"),
            ApplicationArm<BACnetPrimitiveREAL>("Real"),
            ApplicationArm<BACnetPrimitiveUINT>("Unsigned"),
        },
    .badTag = {"no tag", RejectReason::other},
};

// A SEQUENCE with every way of holding a field.
struct Sample : Constructed<Sample> {
  static const Schema kSchema;

  // Runs where its Check row stands in the schema, after the note is read and before the reading.
  // A note together with the NULL of field 1 is refused, as in 09 01 18 29 00; either of them
  // alone passes.
  bool CheckNote(FieldReader& reader) {
    if (!note.IsValid() || !absent) return true;
    return Reject(reader.GetError(), RejectReason::inconsistentParameters, "a note on nothing");
  }

  BACnetPrimitiveUINT priority;
  std::optional<BACnetPrimitiveNULL> absent;
  BACnetPrimitiveCharSTRING note;
  Reading reading;
  BACnetSequenceOf<Reading> history;
  // Owned fields may be empty. For this one, which is required, an empty pointer counts as
  // missing; for extra it means absent.
  Owned<BACnetAbstractSyntaxType> value;
  Owned<BACnetPrimitiveBase> extra;
};

// The rows are in wire order, and decoding and encoding both follow them. A row also carries its
// limits and the words and reason for its refusal: priority takes 1 to 16 except 6, and the
// excluded 6 gives a property error where 17 gives a reject.
constinit const Schema Sample::kSchema{
    .name = "BACnetSample",
    .noInput = {"nothing", RejectReason::missingRequiredParameter},
    .fields = {
        Context<&Sample::priority>(0, "Priority")
            .LoggedAs("priority")
            .Within(1, 16, "priority=[%u]")
            .NotWithin(6, 6, {"reserved", kValueOutOfRange}),
        Context<&Sample::absent>(1, "Absent").Optional(),
        Context<&Sample::note>(2, "Note", "note is malformed").Optional().LengthWithin(0, 1, "note of %u octets"),
        Check<&Sample::CheckNote>(),
        Context<&Sample::reading>(3, "Reading", "reading is malformed").StrictlyOptional(),
        Context<&Sample::history>(4, "Earlier").Optional().RenderItems(),
        Context<&Sample::value>(5, "Value", "bad value", "no room for value")
            .OnMissing("no value")
            .Records(RejectReason::other),
        AnyPrimitive<&Sample::extra>("", "bad primitive [%u]").Optional().OnUnknownTag("no primitive [%u]"),
    }};

// A plain body with a CHOICE inside its SEQUENCE, and a message made of it.
struct Body {
  static const Schema kFields;
  // A schema of its own for the choice between first and last, so that kFields can include it as a
  // single optional step.
  static const Schema kRange;

  BACnetPrimitiveObjectIdentifier device;
  BACnetPrimitiveUINT count;
  BACnetPrimitiveUINT first;
  BACnetPrimitiveUINT last;
};

// Each arm has its own member in Body, unlike Reading, which keeps the chosen arm on the heap.
constinit const Schema Body::kRange{.name = "Body",
                                    .arms = {Context<&Body::first>(1, "First"), Context<&Body::last>(2, "Last")}};

// The device identifier must come with an application tag and have the device type, 8. The type is
// in the upper ten bits: C4 02 00 00 01 gives type 8 and instance 1, while C4 00 40 00 01 gives
// type 1 and is refused.
constinit const Schema Body::kFields{
    .name = "Body",
    .fields = {
        Application<&Body::device>("Device").RefuseContextTag().DeviceOnly({"type [%u]", RejectReason::other}),
        Application<&Body::count>("Count").Optional(),
        FieldsOf(kRange).Optional(),
    }};

struct Message : Constructed<Message>, Body {
  static const Schema kSchema;

  // Reads the flag between brackets numbered 3, which its Application row does not describe. The
  // chain stops at the first step that fails, and WriteFlag must mirror it for round trips to
  // hold.
  bool ReadFlag(FieldReader& reader) { return reader.ReadOpening(3) && reader.Read(flag) && reader.ReadClosing(3); }
  bool WriteFlag(FieldWriter& writer) const {
    return writer.WriteOpening(3) && writer.Write(flag) && writer.WriteClosing(3);
  }

  BACnetPrimitiveBOOL flag;
};

// Takes in the rows of Body as if they were written here; their members are reached because
// Message derives from Body.
constinit const Schema Message::kSchema{.name = "Message",
                                        .fields = {
                                            FieldsOf(Body::kFields, "bad body"),
                                            Application<&Message::flag>("Flag", "bad flag")
                                                .DecodedBy<&Message::ReadFlag>()
                                                .EncodedBy<&Message::WriteFlag>(),
                                        }};

TEST(FieldCodec, ChoiceIsPickedByTagClassAndNumber) {
  // 19 01 and 21 01 are told apart by class as well as number: the first is context arm 1, the
  // second an application-tagged unsigned. For the same reason 11, an application-tagged boolean,
  // finds no arm in the refusals below.
  ExpectRoundTrips<Reading>({"08", "19 01", "19 00", "FE 14 FF 14", "FE 14 21 09 FF 14", "44 3F 80 00 00", "21 01"});
  ExpectRefusals<Reading>({
      {"", "reject 0", "Invalid parameters"},
      {"F9", "reject 0", "no tag"},
      {"29 01", "reject 4", "Invalid BACnetReading choice tag=[2]"},
      {"11", "reject 4", "choice tag=[1]"},
      {"FE 14 21 01 21 0A FF 14", "reject 6", "count 10 at index [1]"},
  });
}

TEST(FieldCodec, ChoosingAnArmReplacesTheEarlierOne) {
  Reading reading = Decoded<Reading>("21 01");
  // The unsigned value held before is dropped, so the encoding has only the new arm. A
  // context-tagged boolean keeps its value in a content octet, hence 19 00 and a size of 2.
  EXPECT_TRUE(reading.Emplace<BACnetPrimitiveBOOL>(1, false));
  EXPECT_EQ(Encoded(reading), "19 00");
  EXPECT_EQ(reading.GetMinimumMemoryCount(), 2u);
  EXPECT_NE(reading.GetArmIf<BACnetPrimitiveBOOL>(1), nullptr);
  EXPECT_EQ(reading.GetArmIf<BACnetPrimitiveBOOL>(0), nullptr);
  // The schema has no arm 7, so the choice is refused.
  EXPECT_FALSE(reading.Emplace<BACnetPrimitiveBOOL>(7, true));
}

TEST(FieldCodec, OptionalFieldsComeAndGo) {
  // Priority and value are required, and an empty pair of brackets, 5E 5F, is enough for the
  // value. The 00 in 29 00 is the character set of an empty note, and the 00 after 5F is a NULL
  // taken as the extra primitive.
  ExpectRoundTrips<Sample>({
      "09 01 5E 5F",
      "09 01 18 5E 5F",
      "09 01 29 00 5E 5F",
      "09 01 3E 08 3F 5E 5F",
      "09 01 4E 08 21 02 4F 5E 5F",
      "09 01 5E 21 05 5F",
      "09 01 5E 5F 00",
  });
}

TEST(FieldCodec, EachRefusalHasItsOwnWordsAndReason) {
  // Each row fails at a later field than an earlier one or in a different way. The note in 2B 00
  // 41 42 counts as 2 octets, since the character set octet is left out. A missing value gives
  // reject 0 instead of the usual reject 5, because its row records its own reason.
  ExpectRefusals<Sample>({
      {"", "reject 5", "nothing"},
      {"19 01", "reject 4", "Failed to decode priority"},
      {"09 11", "reject 6", "priority=[17]"},
      {"09 06", "error 2/37", "reserved"},
      {"09 01 2E 2F", "reject 4", "note is malformed"},
      {"09 01 2B 00 41 42", "reject 6", "note of 2 octets"},
      {"09 01 18 29 00", "reject 2", "a note on nothing"},
      {"09 01 39 00 5E 5F", "reject 4", "reading is malformed"},
      {"09 01", "reject 0", "bad value"},
      {"09 01 5E 5F 22 01", "reject 4", "bad primitive [2]"},
      {"09 01 5E 5F D0", "reject 4", "no primitive [13]"},
  });
}

TEST(FieldCodec, LinesNameTheClassAndItsFile) {
  LogCapture log;
  Sample sample;
  DecodeFailure(sample, "");
  const std::string line = log.Take();
  // The class in the line is the schema's name, BACnetSample, not the C++ type Sample.
  EXPECT_THAT(line, HasSubstr("::QVRBACnetStack::BACnetSample::Decode() in file: "));
  EXPECT_THAT(line, HasSubstr("FieldCodecTest.cpp("));
}

TEST(FieldCodec, EncodingNeedsAValidValueWithItsRequiredFields) {
  Sample sample;
  sample.priority.SetValue(3);
  sample.priority.SetContextTagNumber(0);
  LogCapture log;
  // The required value is still missing, so the sample does not become valid and encoding stops
  // before any field is written.
  EXPECT_FALSE(sample.Revalidate());
  EXPECT_EQ(Encoded(sample), "abort 0");
  // Forcing validity gets past that first check, but the encoder still finds the empty pointer at
  // its row and reports it.
  sample.SetValid(true);
  EXPECT_EQ(Encoded(sample), "abort 0");
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: Invalid BACnetSample object", "Error: no value"));

  sample.value = TryMake<BACnetAbstractSyntaxType>(TryMake<BACnetPrimitiveNULL>());
  EXPECT_TRUE(sample.Revalidate());
  EXPECT_EQ(Encoded(sample), "09 03 5E 00 5F");
  // The brackets 5E and 5F come from the schema row; the value itself carries no context tag.
  EXPECT_EQ(sample.value->GetContextTagNumber(), kNoContextTag);
}

TEST(FieldCodec, APrimitiveIsWrittenOnlyUnderTheTagThatItCarries) {
  Sample sample;
  sample.priority.SetValue(3);
  sample.value = TryMake<BACnetAbstractSyntaxType>(TryMake<BACnetPrimitiveNULL>());
  ASSERT_TRUE(sample.Revalidate());
  // The row demands number 0, so a priority tagged 1 is refused rather than retagged. Restoring
  // the number is enough to encode again.
  sample.priority.SetContextTagNumber(1);
  LogCapture log;
  EXPECT_EQ(Encoded(sample), "abort 0");
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: Invalid tag", "Error: Failed to encode priority"));
  sample.priority.SetContextTagNumber(0);
  EXPECT_EQ(Encoded(sample), "09 03 5E 00 5F");
}

TEST(FieldCodec, SizeAndRenderingCoverThePresentFields) {
  const auto sample = Decoded<Sample>("09 01 18 4E 08 FE 14 FF 14 4F 5E 5F 10");
  // The octets add up as 2 for priority, 1 for absent, 6 for the history with its brackets, 2 for
  // the value and 1 for the boolean, plus 1 for the tag 08 of the first reading: 13.
  EXPECT_EQ(sample.GetMinimumMemoryCount(), 13u);
  // RenderItems shows the history once for each reading, hence Earlier[4] twice. The extra
  // primitive has no name in the schema and appears as its datatype.
  EXPECT_EQ(Rendered(sample), "Sample(Priority[0], Absent[1], Earlier[4], Earlier[4], Value[5], <Boolean>)");
}

TEST(FieldCodec, RowsOfAnotherSchemaStandInPlace) {
  // The rows have neither count nor range, then a count, then each arm of the range in turn. With
  // both arms present, as in the last refusal, one is read as the choice and 29 00 then stands
  // where the flag should open.
  ExpectRoundTrips<Message>({
      "C4 02 00 00 01 3E 11 3F",
      "C4 02 00 00 01 21 00 3E 11 3F",
      "C4 02 00 00 01 19 00 3E 11 3F",
      "C4 02 00 00 01 29 00 3E 11 3F",
  });
  ExpectRefusals<Message>({
      {"0C 02 00 00 01 3E 11 3F", "reject 4", "a context tag where"},
      {"C4 00 40 00 01 3E 11 3F", "reject 0", "type [1]"},
      {"C4 02 00 00 01 19 00 29 00 3E 11 3F", "reject 4", "bad flag"},
  });
}

TEST(FieldCodec, AMemberLosesTheContextTagThatItWasCopiedWith) {
  Message message;
  // The copied identifier was decoded under context tag 0 and the boolean under 1. Message holds
  // both as application values, so they have to be written as C4 and 10, not 0C and 19.
  message.device = Decoded<BACnetPrimitiveObjectIdentifier>("0C 02 00 00 01");
  message.flag = Decoded<BACnetPrimitiveBOOL>("19 00");
  EXPECT_TRUE(message.Revalidate());
  EXPECT_EQ(Encoded(message), "C4 02 00 00 01 3E 10 3F");
}

// A primitive that memory never suffices to copy.
struct Uncopyable : BACnetPrimitiveNULL {
  // A null result is how Clone tells that it failed, so this type stands in for exhausted memory
  // without any allocation failing.
  std::unique_ptr<BACnetObjectBase> Clone() const override { return nullptr; }
};

// A value whose Clone gives what it could copy.
struct Partial : Constructed<Partial> {
  static const Schema kSchema;
  Owned<BACnetPrimitiveBase> value;
};

// With clonesIncompletely set, Clone returns an object even when a part could not be copied. The
// two entries above it give the words and the method name for the log line.
constinit const Schema Partial::kSchema{.name = "BACnetPartial",
                                        .copyFailed = "value not copied",
                                        .copiedBy = "BACnetPartial",
                                        .clonesIncompletely = true,
                                        .fields = {AnyPrimitive<&Partial::value>("")}};

TEST(FieldCodec, AnOwnedValueThatCannotBeClonedIsToldByTheCopyOfItsOwner) {
  auto sample = Decoded<Sample>("09 01 5E 5F");
  sample.extra = std::make_unique<Uncopyable>();
  LogCapture log;
  // Sample does not allow incomplete clones, so one member that cannot be copied makes the whole
  // Clone null.
  EXPECT_EQ(sample.Clone(), nullptr);
  EXPECT_EQ(ReporterOf(log.Take(), "failed to clone value"), "QVRBACnetStack::BACnetSample::operator=");
  {
    // A copy outside a Clone, for the method that it serves.
    const OwnedValue::CopyOf copying(LogSite::As("QVRBACnetStack::BACnetSample::SetSample"));
    const Sample copy = sample;
  }
  EXPECT_EQ(ReporterOf(log.Take(), "failed to clone value"), "QVRBACnetStack::BACnetSample::SetSample");
  {
    const Sample copy = sample;  // names neither: the value's own Clone failed
  }
  EXPECT_EQ(ReporterOf(log.Take(), "failed to clone value"),
            "QVRBACnetStack::(anonymous namespace)::Uncopyable::Clone");

  Partial partial;
  partial.value = std::make_unique<Uncopyable>();
  ASSERT_TRUE(partial.Revalidate());
  const std::unique_ptr<BACnetObjectBase> copy = partial.Clone();
  ASSERT_NE(copy, nullptr);
  // The copy exists but is invalid, so a caller of such a Clone must check validity as well as
  // null.
  EXPECT_FALSE(copy->IsValid());
  EXPECT_EQ(ReporterOf(log.Take(), "value not copied"), "QVRBACnetStack::BACnetPartial::BACnetPartial");
}

}  // namespace
}  // namespace QVRBACnetStack
