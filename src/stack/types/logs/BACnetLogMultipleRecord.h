#pragma once

#include "stack/types/logs/BACnetLogData.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// One entry of a Trend Log Multiple's Log_Buffer. Time values and UTC offsets are those of BACnetDateTime.
class BACnetLogMultipleRecord : public Constructed<BACnetLogMultipleRecord> {
 public:
  static const Schema kSchema;

  BACnetLogMultipleRecord() = default;
  BACnetLogMultipleRecord(int64_t timeValue, std::unique_ptr<BACnetLogData> logData, int32_t utcOffset);

  // Answers the new validity.
  bool SetLogMultipleRecordAndTakeControl(int64_t timeValue, std::unique_ptr<BACnetLogData> logData, int32_t utcOffset);

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  // Null when there is none.
  const BACnetLogData* GetLogData() const { return logData_.get(); }

  // Null for a record whose log data has no valid timestamp to go with it.
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  // A copy whose log data could not be cloned has none, and so is invalid.
  bool IsValid() const override { return BACnetConstructed::IsValid() && logData_; }

 private:
  bool SetLogDataAndTakeControl(std::unique_ptr<BACnetLogData> logData);
  bool SetTimestamp(int64_t timeValue, int32_t utcOffset);

  BACnetDateTime timestamp_;
  Owned<BACnetLogData> logData_;
};

}  // namespace QVRBACnetStack
