/*
 * Keeps an error class and code together with the service choice they belong to. The choice is not
 * part of the schema, so decoding, comparing and resetting each handle it by hand around the
 * inherited versions.
 */
#include "stack/services/errors/BACnetErrorBase.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

constinit const Schema BACnetErrorBase::kSchema{
    .name = "BACnetErrorBase",
    .datatype = Datatype::errorBase,
    .typeName = "",
    .noInput = "Invalid parameters ",
    .invalid = "Invalid BACnetError object",
    .fields = {
        Application<&BACnetErrorBase::error_>("", "Failed to decode error ", "Unable to encode the BACnetErrorClass"),
    }};

bool BACnetErrorBase::SetError(ConfirmedService choice, ErrorClass errorClass, ErrorCode code) {
  choice_ = choice;
  return SetError(errorClass, code);
}

bool BACnetErrorBase::SetError(ErrorClass errorClass, ErrorCode code) {
  error_.SetError(errorClass, code);
  return MarkValid();
}

// Drops validity first, so a refused error leaves this object invalid even if it held a valid one
// before.
bool BACnetErrorBase::SetError(const BACnetError& error) {
  MarkInvalid();
  if (!error.IsValid()) return Log().Error("The error is not valid");
  return SetError(error.GetErrorClass(), error.GetErrorCode());
}

size_t BACnetErrorBase::Decode(Octets input, BACnetStackErrorContainer& error) {
  const ConfirmedService choice = choice_;
  const size_t length = BACnetConstructed::Decode(input, error);
  // Put back whether or not decoding succeeded, so a choice set beforehand survives instead of
  // falling back to 127.
  choice_ = choice;
  return length;
}

bool BACnetErrorBase::IsEqual(const BACnetObjectBase& other) const {
  // The cast runs only after the inherited comparison has passed, which therefore has to rule out
  // objects of another type.
  return BACnetConstructed::IsEqual(other) && static_cast<const BACnetErrorBase&>(other).choice_ == choice_;
}

void BACnetErrorBase::Reset() {
  BACnetConstructed::Reset();
  choice_ = kOtherService;
}

}  // namespace QVRBACnetStack
