#pragma once

#include "stack/encoding/codec/BACnetChoice.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetAbstractSyntaxType;
class BACnetPrimitiveBitSTRING;

// A sampled property value in a trend log, or the error that the sampling met. The records of a Trend Log and of a
// Trend Log Multiple have the same arms for it, under different tag numbers.
class BACnetLoggedValue : public BACnetChoice {
 public:
  // The longest bit string that is taken from a sample or from the wire.
  static constexpr size_t kMaxBitCount = 256;

  // A refusal leaves the value invalid.
  bool SetBooleanValue(bool value);
  bool SetRealValue(float value);
  bool SetEnumeratedValue(uint32_t value);
  bool SetUnsignedValue(uint32_t value);
  bool SetIntegerValue(int32_t value);
  bool SetBitstringValue(const BACnetPrimitiveBitSTRING& bits);
  bool SetNullValue();
  bool SetFailure(ErrorClass errorClass, ErrorCode errorCode);

  bool GetElements(RenderElementList& elements) const override;

 protected:
  // Where the shared arms stand: boolean-value to failure take consecutive numbers.
  struct Tags {
    uint8_t booleanValue;
    uint8_t anyValue;
  };

  virtual Tags GetTags() const = 0;
  // A single value of a datatype that has an arm goes there; anything else is kept whole, as any-value.
  void SetSample(const BACnetAbstractSyntaxType& sample, const LogSite& site = {});
  // Valid, and of at most kMaxBitCount bits: a longer one could not be decoded back.
  static bool IsWithinBitLimit(const BACnetPrimitiveBitSTRING& bits);
  // `arm` is null when memory ran out.
  bool Store(uint8_t tag, std::unique_ptr<BACnetObjectBase> arm, const char* armName, const LogSite& site = {});

 private:
  enum class Arm : uint8_t { boolean, real, enumerated, unsignedValue, integer, bitstring, null, failure };

  uint8_t TagOf(Arm arm) const { return GetTags().booleanValue + static_cast<uint8_t>(arm); }
  bool SetPrimitive(const BACnetObjectBase& value, const LogSite& site);
};

}  // namespace QVRBACnetStack
