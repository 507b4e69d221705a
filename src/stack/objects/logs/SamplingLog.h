#pragma once

#include "stack/enums/ObjectEnums.h"
#include "stack/objects/logs/LogObject.h"

namespace QVRBACnetStack {

class BACnetDeviceObjectPropertyReference;

// A log that reads properties of its own device: at an interval, on a trigger, or when a value changes. Intervals are
// in hundredths of a second, but the host's clock counts seconds, so no more than one poll falls in each.
class SamplingLog : public LogObject {
 public:
  // A Trend Log's and a Trend Log Multiple's lines report under the device's methods that they work for, beside the
  // record insertion of their own.
  static constexpr Kind::Reporters ReportersOf(const char* insert) {
    return {
        .insert = insert,
        .insertStatus = insert,
        .shouldLog = "QVRBACnetStack::BACnetStackTrendLog::IsLoggingDue",
        .readRange = "QVRBACnetStack::BACnetDBDevice::GetListElementsForReadRange",
        .propertyRead = "QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue",
        .propertyWrite = "QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue",
    };
  }

  static constexpr uint32_t kDefaultLogInterval = 6000;

  LoggingType GetLoggingType() const { return loggingType_; }
  // Log_Interval follows: it is 0 unless the log polls. False for a type that this kind of log does not have.
  bool SetLoggingType(LoggingType type);
  // 0 turns polling into COV logging, and any other interval turns it back. False while the log is triggered.
  bool SetLogInterval(uint32_t hundredths);
  void SetAlignment(bool alignIntervals, uint32_t intervalOffset);

  // A trigger is used up by asking. A COV log is due whenever it logs at all; its run tells whether the value moved.
  bool IsLoggingDue(int64_t now, BACnetUtcOffsetSource& utcOffset);
  void SetLastLogTime(LogTime time) { lastLogTime_ = time; }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;

 protected:
  // What a ReadProperty would answer.
  struct Sample {
    struct Failure {
      bool operator==(const Failure&) const = default;

      ErrorClass errorClass;
      ErrorCode code;
    };

    // A read that failed without an Error, or with an Abort or Reject, is logged as DEVICE / OTHER, under the run
    // that took the sample.
    void ExplainSubstitute(const LogSite& run) const;

    BACnetAbstractSyntaxType value;
    std::optional<Failure> failure;
    bool isSubstitute = false;
  };

  // The lines of a peer's write of its properties: neither log type's write has a name of its own.
  using AsPropertyWrite = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;

  using LogObject::LogObject;

  virtual bool CanLogOnChange() const = 0;
  virtual bool HasSomethingToSample() const = 0;
  // Takes one record.
  virtual bool RunTrendLog(const ObjectContext& context, LogTime time) = 0;
  virtual PropertyResult WriteReferences(const ObjectContext& context, const PropertyWrite& write) = 0;

  static Sample TakeSample(const ObjectContext& context, const BACnetDeviceObjectPropertyReference& reference);
  // Reading a property calls the host, which may delete the very log that reads it.
  static bool IsGone(const ObjectContext& context, const ObjectState* log);
  // The form that the standard gives a reference that names nothing.
  static BACnetDeviceObjectPropertyReference MakeEmptyReference();

 private:
  bool IsPollDue(int64_t now, BACnetUtcOffsetSource& utcOffset);
  int64_t GetAlignedPeriod(LogTime time) const;

  PropertyResult WriteLoggingType(const PropertyWrite& write);
  PropertyResult WriteLogInterval(const PropertyWrite& write);
  PropertyResult WriteAlignIntervals(const PropertyWrite& write);
  PropertyResult WriteIntervalOffset(const PropertyWrite& write);
  PropertyResult WriteTrigger(const PropertyWrite& write);

  LoggingType loggingType_ = LoggingType::polled;
  uint32_t logInterval_ = kDefaultLogInterval;
  bool alignIntervals_ = false;
  uint32_t intervalOffset_ = 0;
  bool trigger_ = false;
  std::optional<LogTime> lastLogTime_;  // none since logging began, or its timing changed
  int64_t lastTickedSecond_ = 0;
  std::string lastRunLines_;  // what the last record's run wrote to the log, written again only once it changes
};

}  // namespace QVRBACnetStack
