#pragma once

#include "stack/objects/logs/SamplingLog.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

class BACnetLogDatum;

// A Trend Log (clause 12.25) of one property of its own device. It rests until it is given that property.
class BACnetStackTrendLog final : public SamplingLog {
 public:
  static constexpr ObjectType kObjectType = ObjectType::trendLog;

  explicit BACnetStackTrendLog(uint32_t bufferSize) : SamplingLog(kKind, bufferSize) {}

  const BACnetDeviceObjectPropertyReference& GetLogDeviceObjectProperty() const { return reference_; }
  void SetLogDeviceObjectProperty(const BACnetDeviceObjectPropertyReference& reference);
  // Nothing leaves it to the COV_Increment of the logged object.
  void SetClientCovIncrement(std::optional<float> increment) { clientCovIncrement_ = increment; }

  // Null status flags are none.
  bool InsertLogRecord(LogTime time, const BACnetLogDatum& datum, const BACnetStatusFlags* statusFlags = nullptr);
  // Whether COV logging takes the value; if so, the next one is compared with it.
  bool HasValueChanged(const BACnetAbstractSyntaxType& value, std::optional<float> objectIncrement);

  // Runs the COV logs of a property that has changed, and answers those that took a record.
  static std::vector<BACnetObjectIdentifier> RunCovTrendLogs(const ObjectContext& changed, PropertyId property);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;
  bool RecordTimeChange(const ObjectContext& context, const TimeChange& change) override;

 private:
  static const Kind kKind;

  static std::vector<BACnetObjectIdentifier> CollectCovTrendLogs(const ObjectContext& changed, PropertyId property);

  bool CanLogOnChange() const override { return true; }
  bool HasSomethingToSample() const override;
  bool RunTrendLog(const ObjectContext& context, LogTime time) override;
  bool LogValue(const BACnetAbstractSyntaxType& value, std::optional<float> objectIncrement, LogTime time);
  void LogFailure(const Sample& sample, LogTime time);
  bool HasFailureChanged(Sample::Failure failure);
  std::unique_ptr<BACnetObjectBase> MakeStatusRecord(LogTime time, const BACnetLogStatus& status) const override;

  PropertyResult WriteReferences(const ObjectContext& context, const PropertyWrite& write) override;
  PropertyResult WriteClientCovIncrement(const PropertyWrite& write);

  BACnetDeviceObjectPropertyReference reference_ = MakeEmptyReference();
  std::optional<float> clientCovIncrement_;
  // What COV logging took last: one of the two, or neither.
  std::unique_ptr<BACnetAbstractSyntaxType> previousValue_;
  std::optional<Sample::Failure> lastFailure_;
};

}  // namespace QVRBACnetStack
