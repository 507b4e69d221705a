#pragma once

#include "stack/objects/logs/SamplingLog.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

class BACnetLogData;

// A Trend Log Multiple (clause 12.30): each record holds a sample of every property in its list.
class BACnetStackTrendLogMultiple final : public SamplingLog {
 public:
  static constexpr ObjectType kObjectType = ObjectType::trendLogMultiple;
  // Of a peer's write: one number at array index 0 must not buy unbounded memory and work.
  static constexpr size_t kMaxWrittenReferences = 256;

  using References = std::vector<BACnetDeviceObjectPropertyReference>;

  explicit BACnetStackTrendLogMultiple(uint32_t bufferSize) : SamplingLog(kKind, bufferSize) {}

  const References& GetLogDeviceObjectPropertyList() const { return references_; }
  void SetLogDeviceObjectPropertyList(References references) { references_ = std::move(references); }
  // Answers how many references named the old device.
  size_t ReplaceDeviceIdentifier(uint32_t oldInstance, uint32_t newInstance);

  bool InsertLogRecordAndTakeControl(LogTime time, std::unique_ptr<BACnetLogData> logData);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;
  bool RecordTimeChange(const ObjectContext& context, const TimeChange& change) override;

 private:
  static const Kind kKind;

  static bool AddSample(BACnetLogData& logData, const Sample& sample,
                        const BACnetDeviceObjectPropertyReference& reference);
  static bool ApplyWrite(const PropertyWrite& write, References& references);

  bool CanLogOnChange() const override { return false; }
  bool HasSomethingToSample() const override { return !references_.empty(); }
  bool RunTrendLog(const ObjectContext& context, LogTime time) override;
  std::unique_ptr<BACnetObjectBase> MakeStatusRecord(LogTime time, const BACnetLogStatus& status) const override;
  PropertyResult WriteReferences(const ObjectContext& context, const PropertyWrite& write) override;

  References references_;
};

}  // namespace QVRBACnetStack
