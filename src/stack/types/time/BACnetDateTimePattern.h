#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveDATE.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"

namespace QVRBACnetStack {

// A date and a time whose wildcards and special values stand for every moment that they match.
class BACnetDateTimePattern : public Constructed<BACnetDateTimePattern> {
 public:
  static const Schema kSchema;

  const BACnetPrimitiveDATE& GetDate() const { return date_; }
  const BACnetPrimitiveTIME& GetTime() const { return time_; }

 private:
  BACnetPrimitiveDATE date_;
  BACnetPrimitiveTIME time_;
};

}  // namespace QVRBACnetStack
