/*
 * Supplies what is particular to a time of day: the order of its four octets, their ranges and
 * their text. Storing, decoding and encoding are handed to the calendar base class through
 * SetFields, DecodeFields and EncodeFields.
 */
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"

#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {

BACnetPrimitiveTIME::BACnetPrimitiveTIME() : Cloneable(Datatype::time) {}

BACnetPrimitiveTIME::BACnetPrimitiveTIME(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths)
    : BACnetPrimitiveTIME() {
  SetValue(hour, minute, second, hundredths);
}

bool BACnetPrimitiveTIME::SetValue(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  return SetFields({hour, minute, second, hundredths});
}

bool BACnetPrimitiveTIME::AreInRange(const Fields& fields) const {
  // The names follow the order in which SetValue fills the fields, and the getters index the
  // octets in that order too.
  const auto [hour, minute, second, hundredths] = fields;
  // Each octet is judged alone, so a time may be partly unspecified. Hour 24 fails, and so does
  // second 60, which rules out a leap second.
  return IsWithinOrUnspecified(hour, 0, kMaxHour) && IsWithinOrUnspecified(minute, 0, kMaxMinute) &&
         IsWithinOrUnspecified(second, 0, kMaxSecond) && IsWithinOrUnspecified(hundredths, 0, kMaxHundredths);
}

size_t BACnetPrimitiveTIME::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeFields(input, error, "Out-of-range time octets");
}

size_t BACnetPrimitiveTIME::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return EncodeFields(output, error, "Invalid primitive time object");
}

std::string BACnetPrimitiveTIME::GetValueString() const {
  return RenderedText([&]() -> std::string {
    const auto describe = [](uint8_t octet) {
      // An hour of 7 becomes "07" and an unspecified octet "*", so a time without hundredths reads
      // like "07:05:00.*".
      return octet == kUnspecified ? "*" : UInt32ToPaddedString(octet, 2, '0');
    };
    // Octets outside their ranges are still printed, behind a prefix that marks them.
    return (HasOutOfRangeOctets() ? "Out of range: " : "") + describe(GetHour()) + ":" + describe(GetMinute()) + ":" +
           describe(GetSecond()) + "." + describe(GetHundredths());
  });
}

bool BACnetPrimitiveTIME::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    // The attributes carry the plain octet numbers, without padding and without "*": an
    // unspecified octet shows as its number.
    added["hour"] = UInt8ToString(GetHour());
    added["minute"] = UInt8ToString(GetMinute());
    added["second"] = UInt8ToString(GetSecond());
    added["hundredthSeconds"] = UInt8ToString(GetHundredths());
    return BACnetPrimitiveCalendarBase::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
