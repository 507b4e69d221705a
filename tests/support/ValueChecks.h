// Table-driven checks that hold for every BACnet value class.

#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "stack/encoding/BACnetObjectBase.h"
#include "support/Coding.h"

namespace QVRBACnetStack {

// Each encoding decodes whole into `value`, and encodes back to itself, from a clone too. Any smaller room is answered
// with the abort for lack of room. A truncation fails and leaves the value invalid, or else is another, shorter value.
// No damaged octet makes the decoder overrun. No two of the encodings give equal values.
void ExpectRoundTrips(BACnetObjectBase& value, std::initializer_list<std::string_view> encodings);

struct RefusalCase {
  std::string_view hex;
  // As Outcome gives it: "reject 4", "error 2/37", "none".
  std::string_view outcome;
  // When given, the log must hold it.
  std::string_view line = {};
};

// Each case fails to decode, with its outcome, and leaves `value` invalid.
void ExpectRefusals(BACnetObjectBase& value, std::initializer_list<RefusalCase> cases);

// The type name and the elements, each with its tag number: "Health(Timestamp[0], Result[1])". An element without a
// name shows its own type name in angle brackets.
std::string Rendered(const IRenderable& value);

template <class T>
void ExpectRoundTrips(std::initializer_list<std::string_view> encodings) {
  T value;
  ExpectRoundTrips(value, encodings);
}

template <class T>
void ExpectRefusals(std::initializer_list<RefusalCase> cases) {
  T value;
  ExpectRefusals(value, cases);
}

// Fails the test unless `hex` decodes whole.
void ExpectDecodes(ICodable& value, std::string_view hex);

template <class T>
T Decoded(std::string_view hex) {
  T value;
  ExpectDecodes(value, hex);
  return value;
}

}  // namespace QVRBACnetStack
