#pragma once

#include <optional>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"

namespace QVRBACnetStack {

// The COV increment that a Trend Log asks for: a number, or whatever the monitored object has.
class BACnetClientCOV : public Constructed<BACnetClientCOV> {
 public:
  static const Schema kSchema;

  bool IsRealIncrement() const { return realIncrement_.IsValid(); }
  bool IsDefaultIncrement() const { return defaultIncrement_.has_value(); }
  float GetRealIncrement() const { return realIncrement_.GetValue(); }

 private:
  BACnetPrimitiveREAL realIncrement_;
  std::optional<BACnetPrimitiveNULL> defaultIncrement_;
};

}  // namespace QVRBACnetStack
