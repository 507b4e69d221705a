/*
 * Turns coding results into short strings for tests to compare, with a zero length from Encode or
 * Decode taken as the sign of failure.
 */
#include "support/Coding.h"

#include <vector>

namespace QVRBACnetStack {

std::string Outcome(const BACnetStackErrorContainer& error) {
  if (!error.IsSet()) return "none";
  const std::string code = std::to_string(error.GetCode());
  if (error.GetKind() == OutcomeKind::reject) return "reject " + code;
  if (error.GetKind() == OutcomeKind::abort) return "abort " + code;
  return "error " + std::to_string(static_cast<unsigned>(error.GetErrorClass())) + "/" + code;
}

std::string Encoded(const ICodable& value, size_t room) {
  // Not zeroed, so that an octet which the encoder skips shows.
  std::vector<uint8_t> output(room, 0xEE);
  BACnetStackErrorContainer error;
  const size_t length = value.Encode(output, error);
  // A zero length without an error gives an empty string, so an empty encoding is not mistaken for
  // a failure.
  return length == 0 && error.IsSet() ? Outcome(error) : ToHex(Octets(output).first(length));
}

bool DecodeAll(ICodable& value, std::string_view hex) {
  const std::vector<uint8_t> input = Hex(hex);
  BACnetStackErrorContainer error;
  // Comparing with the full size makes octets left over after the value count as failure.
  return value.Decode(input, error) == input.size() && !error.IsSet();
}

std::string DecodeFailure(ICodable& value, std::string_view hex) {
  BACnetStackErrorContainer error;
  return value.Decode(Hex(hex), error) == 0 ? Outcome(error) : "decoded";
}

}  // namespace QVRBACnetStack
