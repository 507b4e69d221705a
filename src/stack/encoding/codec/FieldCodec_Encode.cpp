#include <algorithm>
#include <optional>

#include "stack/encoding/codec/BoundField.h"
#include "stack/encoding/codec/FieldCodec.h"
#include "stack/encoding/codec/FieldWriter.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {
inline namespace codec {
namespace {

// Encodes the rows of one schema from its owner.
class Encoder {
 public:
  // As the Decoder: a group reports under the scope of the value that holds it.
  Encoder(const Schema& schema, const ICodable& owner, FieldWriter& writer, bool isGroup = false)
      : schema_(schema), owner_(owner), writer_(writer), report_(schema, "Encode") {
    if (!isGroup) scope_.emplace(schema.name, "Encode", schema.where.file_name(), &typeid(owner));
  }

  bool EncodeRows() const {
    if (!schema_.IsChoice()) {
      return std::ranges::all_of(schema_.fields, [this](const Field& field) { return EncodeField(field); });
    }
    const Field* arm = FindChosenArm(schema_, owner_);
    return arm ? EncodeField(*arm) : Refuse(schema_.noArm);
  }

 private:
  bool EncodeField(const Field& field) const {
    if (field.form == Field::Form::step) return true;
    if (field.encode) return field.encode(const_cast<ICodable&>(owner_), writer_) || Fail(field);
    if (field.form == Field::Form::group) {
      if (field.optional && !FindChosenArm(*field.group, owner_)) return true;
      return Encoder(*field.group, owner_, writer_, /*isGroup=*/true).EncodeRows() || Fail(field);
    }

    const BACnetObjectBase* value = BoundField(field, owner_).GetInUse();
    if (!value) return field.optional || Refuse(field.missing ? field.missing : schema_.invalid);
    return (field.form == Field::Form::context ? writer_.Write(*value, field.tag) : writer_.Write(*value)) ||
           Fail(field);
  }

  bool Fail(const Field& field) const {
    if (field.quietWhenOutOfRoom && writer_.IsOutOfRoom()) return false;
    return report_.SayOfField(field.encodeFailed, "Failed to encode ", field.logName, schema_.encodeFailed);
  }

  bool Refuse(const char* text) const { return report_.Refuse(text, AbortReason::other, writer_.GetError()); }

  const Schema& schema_;
  const ICodable& owner_;
  FieldWriter& writer_;
  std::optional<ReportingScope> scope_;
  Reporter report_;
};

}  // namespace

size_t EncodeValue(const Schema& schema, const ICodable& owner, bool isValid, MutableOctets output,
                   BACnetStackErrorContainer& error) {
  const Reporter report(schema, "Encode");
  if (!isValid && schema.checksValidityFirst) return report.Refuse(schema.invalid, AbortReason::other, error);
  if (output.empty() && !(schema.mayBeEmpty && MeasureFields(schema, owner) == 0)) {
    return Reporter(schema, "Encode", schema.noRoomBy)
        .Refuse(schema.noRoom, AbortReason::segmentationNotSupported, error);
  }
  if (!isValid) return report.Refuse(schema.invalid, AbortReason::other, error);
  FieldWriter writer(output, error);
  return EncodeFields(schema, owner, writer) ? writer.GetUsed() : 0;
}

bool EncodeFields(const Schema& schema, const ICodable& owner, FieldWriter& writer) {
  return Encoder(schema, owner, writer).EncodeRows();
}

}  // namespace codec
}  // namespace QVRBACnetStack
