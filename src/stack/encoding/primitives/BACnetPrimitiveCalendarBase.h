#pragma once

#include <array>

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// What Date and Time share: four octets, each with a range of its own or unspecified. Octets outside their ranges are
// rejected, except under a LenientDateTimeGuard: the value is then valid and can be read, but does not encode.
class BACnetPrimitiveCalendarBase : public BACnetPrimitiveBase {
 public:
  static constexpr uint8_t kUnspecified = 255;
  using Fields = std::array<uint8_t, 4>;

  // In wire order.
  const Fields& GetOctets() const { return fields_; }
  bool HasOutOfRangeOctets() const override { return outOfRange_; }

  size_t GetMinimumMemoryCount() const override { return tag_.GetEncodedLength() + fields_.size(); }
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  using BACnetPrimitiveBase::BACnetPrimitiveBase;

  static constexpr bool IsWithinOrUnspecified(uint8_t octet, uint8_t lowest, uint8_t highest) {
    return octet == kUnspecified || (octet >= lowest && octet <= highest);
  }
  virtual bool AreInRange(const Fields& fields) const = 0;

  bool SetFields(const Fields& fields);
  size_t DecodeFields(Octets input, BACnetStackErrorContainer& error, const char* outOfRange, const LogSite& site = {});
  size_t EncodeFields(MutableOctets output, BACnetStackErrorContainer& error, const char* invalid,
                      const LogSite& site = {}) const;

 private:
  Fields fields_{};
  bool outOfRange_ = false;
};

}  // namespace QVRBACnetStack
