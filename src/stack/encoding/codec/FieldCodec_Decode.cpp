#include <algorithm>
#include <optional>

#include "stack/encoding/codec/BoundField.h"
#include "stack/encoding/codec/FieldCodec.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/codec/Reporter.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/Primitives.h"

namespace QVRBACnetStack {
inline namespace codec {
namespace {

uint64_t GetNumber(const BACnetObjectBase& value) {
  if (const auto* enumerated = dynamic_cast<const BACnetPrimitiveENUM*>(&value)) return enumerated->GetValue();
  uint64_t number = 0;
  if (const auto* primitive = dynamic_cast<const BACnetPrimitiveBase*>(&value)) primitive->GetValueAsUInt64(number);
  return number;
}

uint64_t GetLength(const BACnetObjectBase& value) {
  if (const auto* octets = dynamic_cast<const BACnetPrimitiveOctSTRING*>(&value)) return octets->GetLength();
  if (const auto* text = dynamic_cast<const BACnetPrimitiveCharSTRING*>(&value)) return text->GetLength();
  const auto* bits = dynamic_cast<const BACnetPrimitiveBitSTRING*>(&value);
  return bits ? bits->GetBitCount() : 0;
}

uint64_t GetObjectType(const BACnetObjectBase& value) {
  const auto* identifier = dynamic_cast<const BACnetPrimitiveObjectIdentifier*>(&value);
  return identifier ? static_cast<uint64_t>(identifier->GetObjectType()) : 0;
}

uint64_t Measure(const Limit& limit, const BACnetObjectBase& value) {
  if (limit.kind == Limit::Kind::lengthWithin) return GetLength(value);
  return limit.kind == Limit::Kind::objectTypeWithin ? GetObjectType(value) : GetNumber(value);
}

bool IsArmOfClass(const Field& arm, const BACnetTag& tag) {
  return (arm.form == Field::Form::context) == tag.IsContextSpecific();
}

const Field* FindArm(const Schema& schema, const BACnetTag& tag) {
  for (const Field& arm : schema.arms) {
    const bool isOfClass = schema.picksByNumberAlone || IsArmOfClass(arm, tag);
    if (isOfClass && (arm.tag == Field::kAnyTag || arm.tag == tag.GetTagNumber())) return &arm;
  }
  return nullptr;
}

// Decodes the rows of one schema into its owner.
class Decoder {
 public:
  // The rows of a group are the owner's, and report under the scope of the value that holds them.
  Decoder(const Schema& schema, ICodable& owner, FieldReader& reader, bool isGroup = false)
      : schema_(schema), owner_(owner), reader_(reader), report_(schema, "Decode") {
    if (!isGroup) scope_.emplace(schema.name, "Decode", schema.where.file_name(), &typeid(owner));
  }

  bool DecodeRows() {
    if (schema_.IsChoice()) return DecodeChoice();
    return std::ranges::all_of(schema_.fields, [this](const Field& field) { return DecodeField(field); });
  }

 private:
  bool DecodeChoice() {
    const std::optional<BACnetTag> tag = reader_.PeekTag();
    if (!tag) return Refuse(schema_.badTag);
    if (const Field* arm = FindArm(schema_, *tag)) {
      if (schema_.choiceOctet) *schema_.choiceOctet(owner_) = arm->tag;
      return DecodeField(*arm);
    }

    const bool hasClass = std::ranges::any_of(schema_.arms, [&](const Field& arm) { return IsArmOfClass(arm, *tag); });
    return Refuse(!hasClass && schema_.wrongTagClass.text ? schema_.wrongTagClass : schema_.unknownArm,
                  {tag->GetTagNumber()});
  }

  bool DecodeField(const Field& field) {
    if (field.form == Field::Form::step) return field.decode(owner_, reader_);
    if (field.strictAtClosingTag && reader_.IsNextClosing(field.tag)) {
      reader_.GetError().SetReject(RejectReason::invalidTag);
      return Fail(field);
    }
    if (!(field.decode ? field.decode(owner_, reader_) || Fail(field) : ReadField(field))) return false;

    // Whatever layout or reader filled it, the member carries the tag that the schema gives it.
    const BoundField bound(field, owner_);
    if (field.group) TagFields(*field.group, owner_);
    bound.Tag();
    return std::ranges::all_of(field.limits, [&](const Limit& limit) {
      return limit.kind == Limit::Kind::none || !bound.IsPresent() || CheckLimit(limit, *bound.Get());
    });
  }

  bool ReadField(const Field& field) {
    if (field.form == Field::Form::context) return field.optional ? ReadOptionalContext(field) : ReadContext(field);
    if (field.form == Field::Form::group) return ReadGroup(field);
    if (field.optional && reader_.IsAtEndOfValue()) return true;
    if (field.contextTagRule == Field::ContextTagRule::refusedUnread && reader_.IsNextContextSpecific()) {
      return Refuse(field.contextTag);
    }
    return field.form == Field::Form::anyPrimitive ? ReadAnyPrimitive(field) : ReadApplication(field);
  }

  bool ReadContext(const Field& field) {
    BACnetObjectBase* value = Create(field);
    return value && (reader_.Read(*value, field.tag) || Fail(field));
  }

  bool ReadOptionalContext(const Field& field) {
    if (reader_.IsAtEndOfValue()) return true;
    if (field.openingTag.text && reader_.IsNextOpening(field.tag)) return Refuse(field.openingTag);
    BACnetObjectBase* value = Create(field);
    if (!value) return false;

    const size_t start = reader_.GetUsed();
    if (!reader_.ReadOptional(*value, field.tag)) return Fail(field);
    if (reader_.GetUsed() != start) return true;
    BoundField(field, owner_).Clear();
    if (!field.strict || !reader_.IsNextField(field.tag)) return true;
    reader_.GetError().SetReject(RejectReason::invalidTag);
    return Fail(field);
  }

  bool ReadApplication(const Field& field) {
    if (field.optional && IsAnotherPrimitiveNext(field)) return true;
    const bool isContextTagged = reader_.IsNextContextSpecific();
    BACnetObjectBase* value = Create(field);
    if (!value) return false;
    if (!reader_.Read(*value)) return Fail(field);
    if (isContextTagged && field.contextTagRule != Field::ContextTagRule::accepted) return Refuse(field.contextTag);
    return true;
  }

  // A header that does not decode is left for the field to refuse.
  bool IsAnotherPrimitiveNext(const Field& field) const {
    BACnetTag tag;
    if (field.tag == Field::kAnyTag || tag.Decode(reader_.GetRest(), false) == 0) return false;
    return tag.IsContextSpecific() || tag.GetTagNumber() != field.tag;
  }

  bool ReadAnyPrimitive(const Field& field) {
    const std::optional<BACnetTag> tag = reader_.PeekTag();
    if (!tag) return Refuse(field.badTag);
    if (tag->IsContextSpecific()) return field.optional || Refuse(field.contextTag);

    const uint8_t number = tag->GetTagNumber();
    BACnetObjectBase* value = BoundField(field, owner_).Create(number);
    if (value) return reader_.Read(*value) || Fail(field, {number});
    return Datatype{number} > Datatype::objectIdentifier ? Refuse(field.unknownTag, {number}) : RefuseForMemory(field);
  }

  bool ReadGroup(const Field& field) {
    if (field.optional) {
      BACnetTag tag;
      const bool isReadable = tag.Decode(reader_.GetRest(), false) != 0;
      if (reader_.IsAtEndOfValue() || (isReadable && !FindArm(*field.group, tag))) return true;
    }
    return Decoder(*field.group, owner_, reader_, /*isGroup=*/true).DecodeRows() || Fail(field);
  }

  bool CheckLimit(const Limit& limit, const BACnetObjectBase& value, size_t index = 0) const {
    if (const auto* list = dynamic_cast<const BACnetSequenceOfBase*>(&value)) {
      for (size_t item = 0; item < list->GetSize(); ++item) {
        if (!CheckLimit(limit, *list->GetItemAt(item), item)) return false;
      }
      return true;
    }
    const uint64_t measured = Measure(limit, value);
    const bool isWithin = measured >= limit.least && measured <= limit.most;
    if (isWithin != (limit.kind == Limit::Kind::valueNotWithin)) return true;
    return report_.Refuse(limit.refusal, RejectReason::parameterOutOfRange, reader_.GetError(), {measured, index});
  }

  BACnetObjectBase* Create(const Field& field) const {
    BACnetObjectBase* value = BoundField(field, owner_).Create();
    if (!value) RefuseForMemory(field);
    return value;
  }

  bool Fail(const Field& field, Numbers numbers = {}) const {
    Record(field.decodeReason, reader_.GetError());
    return report_.SayOfField(field.decodeFailed, "Failed to decode ", field.logName, schema_.decodeFailed, numbers);
  }

  bool Refuse(const Refusal& refusal, Numbers numbers = {}) const {
    return report_.Refuse(refusal, RejectReason::invalidTag, reader_.GetError(), numbers);
  }

  bool RefuseForMemory(const Field& field) const {
    return report_.Refuse(field.noMemory, AbortReason::outOfResources, reader_.GetError());
  }

  const Schema& schema_;
  ICodable& owner_;
  FieldReader& reader_;
  // The lines of the class's own decoding steps are lines of its Decode.
  std::optional<ReportingScope> scope_;
  Reporter report_;
};

}  // namespace

std::optional<size_t> DecodeValue(const Schema& schema, ICodable& owner, Octets input,
                                  BACnetStackErrorContainer& error) {
  if (input.empty() && !schema.mayBeEmpty) {
    Reporter(schema, "Decode").Refuse(schema.noInput, RejectReason::other, error);
    return std::nullopt;
  }
  FieldReader reader(input, error);
  if (!DecodeFields(schema, owner, reader)) return std::nullopt;
  return reader.GetUsed();
}

bool DecodeFields(const Schema& schema, ICodable& owner, FieldReader& reader) {
  return Decoder(schema, owner, reader).DecodeRows();
}

}  // namespace codec
}  // namespace QVRBACnetStack
