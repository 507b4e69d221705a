// The rows that the schemas of BACnetLogDatum and BACnetSingleLogData share, each under its own tag numbers.

#pragma once

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/types/BACnetError.h"
#include "stack/types/logs/BACnetLoggedValue.h"

namespace QVRBACnetStack::LoggedValueArms {

// These functions are constexpr because each kSchema is constinit, and so must be computed at
// compile time. Only the tag differs between the two schemas: booleanValue is 0 in
// BACnetSingleLogData and 1 in BACnetLogDatum.
constexpr Field Boolean(uint8_t tag) {
  return ContextArm<BACnetPrimitiveBOOL>(tag, "BooleanValue", "failed to decode the boolean value",
                                         "failed to encode booleanValue");
}

constexpr Field Real(uint8_t tag) {
  return ContextArm<BACnetPrimitiveREAL>(tag, "RealValue", "failed to decode the real value",
                                         "failed to encode realValue");
}

constexpr Field Enumerated(uint8_t tag) {
  return ContextArm<BACnetPrimitiveENUM>(tag, "EnumeratedValue", "failed to decode the enumerated value",
                                         "failed to encode enumeratedValue");
}

// The type has to be the one that SetUnsignedValue stores, so that an arm has the same class
// whether it was set or decoded.
constexpr Field Unsigned(uint8_t tag) {
  return ContextArm<BACnetPrimitiveUINT>(tag, "UnsignedValue", "failed to decode the unsigned value",
                                         "failed to encode unsignedValue");
}

constexpr Field Integer(uint8_t tag) {
  return ContextArm<BACnetPrimitiveINT>(tag, "IntegerValue", "failed to decode the integer value",
                                        "failed to encode integerValue");
}

// Uses the same limit as IsWithinBitLimit, so a string that the setter takes can be decoded again.
// An empty one passes, as does one of 256 bits; 257 is refused.
constexpr Field Bitstring(uint8_t tag) {
  return ContextArm<BACnetPrimitiveBitSTRING>(tag, "BitstringValue", "failed to decode the bitstring value",
                                              "failed to encode bitstringValue")
      .LengthWithin(0, BACnetLoggedValue::kMaxBitCount,
                    {"failed to extract bitstring from bitstring value", AbortReason::other});
}

constexpr Field Null(uint8_t tag) {
  return ContextArm<BACnetPrimitiveNULL>(tag, "NullValue", "failed to decode the null value",
                                         "failed to encode nullValue");
}

// Holds an error class and an error code together, where the rows above hold one primitive each.
constexpr Field Failure(uint8_t tag) {
  return ContextArm<BACnetError>(tag, "Failure", "failed to decode the failure", "failed to encode failure");
}

// Receives what SetSample could not place elsewhere, such as a list of values. Its tag need not
// follow failure: it is 8 in one schema and 10 in the other.
constexpr Field Any(uint8_t tag) {
  return ContextArm<BACnetAbstractSyntaxType>(tag, "AnyValue", "failed to decode any value",
                                              "failed to encode anyValue");
}

}  // namespace QVRBACnetStack::LoggedValueArms
