#pragma once

#include <optional>
#include "stack/types/logs/BACnetSingleLogData.h"

namespace QVRBACnetStack {

// What one record of a Trend Log Multiple says: a sample of each logged property, a change of the log's status, or a
// change of the clock.
class BACnetLogData : public Constructed<BACnetLogData, BACnetChoice> {
 public:
  static const Schema kSchema;

  // The tag numbers.
  enum Type : uint8_t { logStatus, logData, timeChange };

  BACnetLogData() = default;
  explicit BACnetLogData(const BACnetPrimitiveBitSTRING& status);
  explicit BACnetLogData(float timeChangeSeconds);

  // Each takes the place of the other two, and a refusal leaves the value invalid.
  bool SetLogStatus(const BACnetPrimitiveBitSTRING& status);
  bool SetTimeChange(float seconds);
  bool InsertSingleLogDataAndTakeControl(std::unique_ptr<BACnetSingleLogData> sample);

  Type GetLogDataType() const { return GetArm() ? static_cast<Type>(GetChoice()) : logStatus; }
  // Asked of another arm, each of these logs and answers nothing.
  size_t GetLogDataSize() const;
  const BACnetSingleLogData* GetSingleLogData(size_t index) const;
  // Also null for more than BACnetLoggedValue::kMaxBitCount bits.
  const BACnetPrimitiveBitSTRING* GetLogStatus() const;
  std::optional<float> GetTimeChange() const;

  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  bool GetElements(RenderElementList& elements) const override;
};

}  // namespace QVRBACnetStack
