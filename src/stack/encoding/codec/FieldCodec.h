// The operations on a value that follow from its schema. BACnetConstructed is made of them; they also serve a class
// that is an ICodable only, and one that does more around its fields. `owner` is the object with the schema's members.

#pragma once

#include <optional>

#include "stack/encoding/codec/Schema.h"

namespace QVRBACnetStack {
inline namespace codec {

// The whole of Decode for an owner that was reset: the octets used, or nothing for a failure.
std::optional<size_t> DecodeValue(const Schema& schema, ICodable& owner, Octets input,
                                  BACnetStackErrorContainer& error);
// The whole of Encode.
size_t EncodeValue(const Schema& schema, const ICodable& owner, bool isValid, MutableOctets output,
                   BACnetStackErrorContainer& error);

// The rows alone, without the checks of the buffer and of validity.
bool DecodeFields(const Schema& schema, ICodable& owner, FieldReader& reader);
bool EncodeFields(const Schema& schema, const ICodable& owner, FieldWriter& writer);

size_t MeasureFields(const Schema& schema, const ICodable& owner);
bool AreFieldsEqual(const Schema& schema, const ICodable& left, const ICodable& right);
void ResetFields(const Schema& schema, ICodable& owner);
// False when memory runs out for an element.
[[nodiscard]] bool RenderFields(const Schema& schema, const ICodable& owner, RenderElementList& elements);
// Gives the members that are present their context tag numbers.
void TagFields(const Schema& schema, ICodable& owner);
// Every required field, or the chosen arm, is valid.
bool HasRequiredFields(const Schema& schema, const ICodable& owner);
// Every valid field of `source` is valid in `copy`.
bool IsWholeCopy(const Schema& schema, const ICodable& source, const ICodable& copy);

// The row of the chosen arm; null when there is none.
const Field* FindChosenArm(const Schema& schema, const ICodable& owner);
// The row of the arm [tagNumber]; null when there is none.
const Field* FindContextArm(const Schema& schema, uint8_t tagNumber);

}  // namespace codec
}  // namespace QVRBACnetStack
