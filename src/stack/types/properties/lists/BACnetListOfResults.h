#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/types/properties/lists/BACnetReadResult.h"

namespace QVRBACnetStack {

// The read results of one object.
class BACnetListOfResults : public BACnetSequenceOf<BACnetReadResult> {
 public:
  using BACnetSequenceOf::Decode;
  // Takes the list with its opening and closing tags [tagNumber]; each value is read as the datatype that its property
  // has in such an object.
  size_t Decode(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber, ObjectType objectType);

 private:
  bool ReadResults(FieldReader& reader, uint8_t tagNumber, ObjectType objectType);
};

}  // namespace QVRBACnetStack
