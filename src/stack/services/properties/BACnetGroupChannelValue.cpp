/*
 * Decodes a channel number, an optional overriding priority and one channel value from either of
 * two layouts, and encodes the bare one. When an opening tag [1] comes next, ReadEitherLayout
 * tries the wrapped layout on a reader of its own; otherwise, or if that fails, it reads the bare
 * one. Both get the value from DecodeGroupChannelValueChoice, which picks a constructed arm or a
 * primitive by the class of the tag. The number of a constructed arm is kept as the container's
 * context tag number, and encoding looks there to choose how to write the value.
 */
#include "stack/services/properties/BACnetGroupChannelValue.h"

#include "stack/encoding/TagLengths.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {
namespace {

using Entry = BACnetGroupChannelValue;

// The number 1 has two uses: it brackets the value in the wrapped layout and marks the priority in
// the bare one.
constexpr uint8_t kWrappedValueTag = 1;
constexpr uint8_t kWrappedPriorityTag = 2;
constexpr uint8_t kBarePriorityTag = 1;
constexpr const char* kInvalid = "BACnetGroupChannelValue::Encode - Invalid object";

// The number of a constructed arm; nothing for a primitive.
std::optional<uint8_t> GetGroupChannelValueArm(const BACnetAbstractSyntaxType& value) {
  if (value.GetContextTagNumber() == kNoContextTag) return std::nullopt;
  return static_cast<uint8_t>(value.GetContextTagNumber());
}

}  // namespace

// Finds the arm in the schema of BACnetChannelValue, so the arms accepted here follow that schema.
// The new value belongs to this function until the container takes it, so a failed read frees it
// on return.
static bool ReadConstructedArm(FieldReader& reader, const BACnetTag& tag, BACnetAbstractSyntaxType& container) {
  using Here = ReportsAs<"QVRBACnetStack::DecodeGroupChannelValueChoice">;
  BACnetStackErrorContainer& error = reader.GetError();
  if (!tag.IsOpeningTag()) {
    return Reject({error, Here()}, RejectReason::invalidTag, "invalid tag for BACnetGroupChannelValue's value");
  }
  const uint8_t number = tag.GetTagNumber();
  const Field* arm = FindContextArm(BACnetChannelValue::kSchema, number);
  if (!arm) {
    return Reject({error, Here()}, RejectReason::invalidTag,
                  "opening tag [%u] is not a BACnetChannelValue constructed arm", number);
  }
  std::unique_ptr<BACnetObjectBase> value = arm->createArm(0);
  if (!value) {
    return Abort({error, Here()}, AbortReason::outOfResources,
                 "Out of memory for value's constructed choice (tagNumber=[%u])", number);
  }
  if (!reader.Read(*value, number)) {
    return Here().Error("Failed to decode value's constructed choice (tagNumber=[%u])", number);
  }
  if (!container.InsertObjectAndTakeControl(std::move(value))) {
    return Abort({error, Here()}, AbortReason::outOfResources,
                 "Failed to insert value's constructed choice (tagNumber=[%u])", number);
  }
  // Needed for encoding: ReadPrimitiveArm sets no number, and that difference is how
  // GetGroupChannelValueArm tells the two kinds apart.
  container.SetContextTagNumber(number);
  return true;
}

static bool ReadPrimitiveArm(FieldReader& reader, const BACnetTag& tag, BACnetAbstractSyntaxType& container) {
  using Here = ReportsAs<"QVRBACnetStack::DecodeGroupChannelValueChoice">;
  BACnetStackErrorContainer& error = reader.GetError();
  // The application tag number serves directly as the datatype. A number for which the factory
  // makes nothing is rejected as an invalid tag.
  std::unique_ptr<BACnetObjectBase> value = PrimitiveFactory(Datatype{tag.GetTagNumber()});
  if (!value) {
    return Reject({error, Here()}, RejectReason::invalidTag,
                  "invalid application tag for BACnetGroupChannelValue's value");
  }
  // By the length alone: a NULL is valid even after a failed decode.
  if (!reader.Advance(value->Decode(reader.GetRest(), error)))
    return Here().Error("Failed to decode value's primitive");
  if (container.InsertObjectAndTakeControl(std::move(value))) return true;
  return Abort({error, Here()}, AbortReason::outOfResources, "Failed to insert value's primitive");
}

// One BACnetChannelValue; null for a failure.
static std::unique_ptr<BACnetAbstractSyntaxType> DecodeGroupChannelValueChoice(FieldReader& reader) {
  const std::optional<BACnetTag> tag = reader.PeekTag();
  if (!tag) return RejectUnlessSet(reader.GetError(), RejectReason::invalidTag, "Failed to decode a tag for value");
  auto container = TryMake<BACnetAbstractSyntaxType>();
  if (!container) return Abort(reader.GetError(), AbortReason::outOfResources, "out of memory");
  // The tag has only been peeked at, so the chosen function still finds it in the reader and
  // consumes it with the value.
  const auto readArm = tag->IsContextSpecific() ? ReadConstructedArm : ReadPrimitiveArm;
  return readArm(reader, *tag, *container) ? std::move(container) : nullptr;
}

// Becomes one combined field of kSchema, with a reader and a writer of its own. The order and tags
// given here are therefore not those that go out: WriteBare puts the priority first, under [1].
constinit const Schema Entry::kValueAndPriority{
    .name = "BACnetGroupChannelValue",
    .fields = {
        Context<&Entry::value_>(kWrappedValueTag, "Value"),
        Context<&Entry::overridingPriority_>(kWrappedPriorityTag, "OverridingPriority")
            .LoggedAs("overridingPriority")
            .Optional(),
    }};

constinit const Schema Entry::kSchema{
    .name = "BACnetGroupChannelValue",
    .datatype = Datatype::groupChannelValue,
    .noInput = "BACnetGroupChannelValue::Decode - Invalid parameters",
    .invalid = kInvalid,
    .cloneFailed = "failed to clone value",
    .fields = {
        Context<&Entry::channel_>(0, "Channel")
            .LoggedAs("channel")
            .AtMost(UINT16_MAX, "channel out of range (0-65535), value=[%u]"),
        FieldsOf(kValueAndPriority).DecodedBy<&Entry::ReadEitherLayout>().EncodedBy<&Entry::WriteBare>(),
    }};

size_t BACnetGroupChannelValue::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "BACnetGroupChannelValue::Encode - Invalid parameters");
  // Checked before anything is written, because WriteBare dereferences value_ without asking.
  if (!value_) return Abort(error, AbortReason::other, kInvalid);
  return BACnetConstructed::Encode(output, error);
}

// The fields count the value inside the brackets of its wrapped layout. It is written bare, where only a constructed
// arm has brackets, those of its own tag.
size_t BACnetGroupChannelValue::GetMinimumMemoryCount() const {
  const size_t counted = BACnetConstructed::GetMinimumMemoryCount();
  const bool isBarePrimitive = value_ && !GetGroupChannelValueArm(*value_);
  // The comparison keeps the unsigned subtraction from wrapping round to a huge size when the
  // count is smaller than the brackets.
  return isBarePrimitive && counted >= kBracketsLength ? counted - kBracketsLength : counted;
}

bool BACnetGroupChannelValue::IsOverridingPriorityInRange(BACnetStackErrorContainer& error) const {
  const ReportingScope scope;  // its own refusal, also inside the decoding that runs it
  // An absent priority passes, since the field is optional. Of those present, 1 and 16 pass while
  // 0 and 17 are refused.
  if (!overridingPriority_.IsValid() || IsCommandPriority(overridingPriority_.GetValue())) return true;
  return Reject(error, RejectReason::parameterOutOfRange, "overridingPriority out of range (1-16), value=[%u]",
                overridingPriority_.GetValue());
}

// An opening tag [1] is the wrapping, or else a bare xyColor: only trying tells which.
bool BACnetGroupChannelValue::ReadEitherLayout(FieldReader& reader) {
  if (!reader.IsNextOpening(kWrappedValueTag)) return ReadBare(reader);
  // The attempt has its own reader and error container, so its failure neither moves the real
  // reader nor leaves an error with the caller. Take a bare xyColor, opening tag [1], two REALs,
  // closing tag [1]: the attempt takes the first REAL for the whole value, meets the second where
  // the closing tag should be and fails. ReadBare then starts again at the opening tag and reads
  // arm 1.
  BACnetStackErrorContainer ignored;
  FieldReader attempt(reader.GetRest(), ignored);
  if (ReadWrapped(attempt)) return reader.Advance(attempt.GetUsed());
  // The attempt may have read a priority before it failed. ReadBare skips the priority at an
  // opening tag [1], so the old one would survive; value_ is assigned afresh there.
  overridingPriority_.Reset();
  return ReadBare(reader);
}

bool BACnetGroupChannelValue::ReadWrapped(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  // The result needs no check, as the only caller has already seen the opening tag [1].
  reader.ReadOpening(kWrappedValueTag);
  value_ = DecodeGroupChannelValueChoice(reader);
  if (!value_ || !reader.IsNextClosing(kWrappedValueTag)) return false;
  reader.ReadClosing(kWrappedValueTag);
  if (!reader.ReadOptional(overridingPriority_, kWrappedPriorityTag)) {
    return site.Error("overridingPriority [2] is present but malformed");
  }
  return IsOverridingPriorityInRange(reader.GetError());
}

bool BACnetGroupChannelValue::ReadBare(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  // An opening tag [1] starts the xyColor value, so it must not be offered to the priority, which
  // has the same number in this layout.
  if (!reader.IsNextOpening(kBarePriorityTag) && !reader.ReadOptional(overridingPriority_, kBarePriorityTag)) {
    return site.Error("overridingPriority is present but malformed");
  }
  if (!IsOverridingPriorityInRange(reader.GetError())) return false;
  value_ = DecodeGroupChannelValueChoice(reader);
  return static_cast<bool>(value_);
}

// Clause 21: BACnetGroupChannelValue ::= SEQUENCE { channel [0] Unsigned16, overridingPriority [1] Unsigned (1..16)
// OPTIONAL, value BACnetChannelValue }, the value untagged. The priority carries the tag [2] of the wrapped layout,
// which the schema gives it, and goes out as a copy under [1].
bool BACnetGroupChannelValue::WriteBare(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  BACnetPrimitiveUINT barePriority = overridingPriority_;
  barePriority.SetContextTagNumber(kBarePriorityTag);
  if (!writer.WriteOptional(barePriority, kBarePriorityTag)) return site.Error("Failed to encode overridingPriority");
  // A constructed arm is written under its own number, so arm 1 goes out in tags [1]; a primitive
  // is written without a context tag.
  const std::optional<uint8_t> arm = GetGroupChannelValueArm(*value_);
  if (!(arm ? writer.Write(*value_, *arm) : writer.Write(*value_))) return site.Error("Failed to encode value");
  return true;
}

}  // namespace QVRBACnetStack
