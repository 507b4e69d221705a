#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"

namespace QVRBACnetStack {

// A colour as a point of the CIE 1931 chromaticity diagram.
class BACnetxyColor : public Constructed<BACnetxyColor> {
 public:
  static const Schema kSchema;

  float GetXCoordinate() const { return xCoordinate_.GetValue(); }
  float GetYCoordinate() const { return yCoordinate_.GetValue(); }

  // While it is on, as it is at first, Decode refuses a coordinate outside 0.0 to 1.0 as value-out-of-range.
  void SetRangeCheck(bool on) { rangeCheck_.on = on; }

 private:
  // A setting of this object and no part of its value, so it is never copied.
  struct RangeCheck {
    RangeCheck() = default;
    RangeCheck(const RangeCheck&) {}
    RangeCheck& operator=(const RangeCheck&) { return *this; }

    bool on = true;
  };

  bool CheckXTag(FieldReader& reader) const;
  bool CheckXRange(FieldReader& reader) const { return CheckRange(xCoordinate_, "x-coordinate", reader); }
  bool ReadY(FieldReader& reader);
  bool CheckYRange(FieldReader& reader) const { return CheckRange(yCoordinate_, "y-coordinate", reader); }
  bool CheckRange(const BACnetPrimitiveREAL& coordinate, const char* name, FieldReader& reader) const;

  BACnetPrimitiveREAL xCoordinate_;
  BACnetPrimitiveREAL yCoordinate_;
  RangeCheck rangeCheck_;
};

}  // namespace QVRBACnetStack
