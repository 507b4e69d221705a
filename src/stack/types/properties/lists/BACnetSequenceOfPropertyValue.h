#pragma once

#include <vector>
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/types/properties/BACnetPropertyValue.h"

namespace QVRBACnetStack {

// The values that WritePropertyMultiple or CreateObject gives the properties of one object.
class BACnetSequenceOfPropertyValue : public BACnetSequenceOf<BACnetPropertyValue> {
 public:
  // Lenient decoding keeps a value that its property's datatype refuses, as long as its own tags decode.
  enum class Mode : uint8_t { strict, lenient };

  // As Decode, but each value is read as the datatype that its property has in such an object. `untypedPositions`
  // receives the positions, counted from 1, of the kept values that could not be made into their constructed type.
  size_t DecodeWithObjectType(Octets input, ObjectType objectType, BACnetStackErrorContainer& error,
                              Mode mode = Mode::strict, std::vector<uint32_t>* untypedPositions = nullptr);

 private:
  bool ReadValues(FieldReader& reader, ObjectType objectType, Mode mode, std::vector<uint32_t>* untypedPositions);
};

}  // namespace QVRBACnetStack
