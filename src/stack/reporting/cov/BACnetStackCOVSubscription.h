#pragma once

#include <array>

#include "stack/reporting/cov/CovSubscriber.h"

namespace QVRBACnetStack {

using StatusFlagBits = std::array<bool, 4>;

// The properties of a Load Control whose changes SubscribeCOV reports beside Present_Value.
inline constexpr std::array kLoadControlCriteria{PropertyId::requestedShedLevel, PropertyId::startTime,
                                                 PropertyId::shedDuration, PropertyId::dutyWindow};
using LoadControlCriteria = std::array<BACnetAbstractSyntaxType, kLoadControlCriteria.size()>;

// What a SubscribeCOV or SubscribeCOVProperty request asks for.
struct CovTerms {
  CovSubscriber subscriber;
  MonitoredProperty monitored;
  bool propertySubscription = false;  // by SubscribeCOVProperty
  std::optional<float> covIncrement = {};
  int64_t expiryTime = 0;
};

// One such subscription, with what its subscriber was last told.
class BACnetStackCOVSubscription {
 public:
  enum class ValueSourceSlot : uint8_t { monitoredValue, commandPriority };

  // Makes or refreshes it. When memory runs out nothing changes.
  bool SetCOVSubscription(const CovTerms& terms, const BACnetAbstractSyntaxType& value,
                          std::optional<StatusFlagBits> statusFlags);
  // Whether a request with these terms refreshes or cancels it.
  bool Matches(const CovTerms& terms) const;

  const CovTerms& GetTerms() const { return terms_; }
  const BACnetAbstractSyntaxType& GetValue() const { return value_.Get(); }
  bool SetValue(const BACnetAbstractSyntaxType& value);
  // Nothing for an object without Status_Flags.
  std::optional<StatusFlagBits> GetStatusFlags() const { return statusFlags_; }

  // 0 until the first notification after the one that answers the request.
  int64_t GetLastNotificationTime() const { return lastNotificationTime_; }
  void SetLastNotificationTime(int64_t time) { lastNotificationTime_ = time; }
  bool IsInitialNotificationPending() const { return initialNotificationPending_; }
  void SetInitialNotificationPending(bool pending) { initialNotificationPending_ = pending; }
  void HandleTimeChange(int64_t seconds);

  // Each of these tests keeps what it finds changed. One whose baseline was never set finds nothing.

  bool HasValueChanged(const BACnetAbstractSyntaxType& value, std::optional<StatusFlagBits> statusFlags,
                       const BACnetAbstractSyntaxType* increment);

  bool HasAccessDoorValueChanged(const BACnetAbstractSyntaxType& alarmState);
  bool SetDoorAlarmState(const BACnetAbstractSyntaxType& alarmState);

  bool HasStagingPresentStageChanged(const BACnetAbstractSyntaxType& stage);
  bool SetPresentStage(const std::optional<BACnetAbstractSyntaxType>& stage);
  const CovBaseline& GetPresentStage() const { return presentStage_; }

  bool HasLoadControlCriteriaChanged(const LoadControlCriteria& criteria);
  // All four or, for null, none.
  bool SetLoadControlCriteria(const LoadControlCriteria* criteria);

  // A subscription to Value_Source also watches the value whose source that is. These two tests keep nothing.

  bool HasValueSourceMonitoredValueChanged(const BACnetAbstractSyntaxType& value,
                                           const BACnetAbstractSyntaxType* increment) const;
  bool HasCurrentCommandPriorityChanged(const BACnetAbstractSyntaxType& priority) const {
    return commandPriority_.DiffersFrom(priority);
  }
  bool ReplaceValueSourceSlot(ValueSourceSlot slot, const std::optional<BACnetAbstractSyntaxType>& value);

 private:
  CovTerms terms_{};
  int64_t lastNotificationTime_ = 0;
  bool initialNotificationPending_ = false;

  CovBaseline value_;
  std::optional<StatusFlagBits> statusFlags_;
  CovBaseline doorAlarmState_;
  CovBaseline presentStage_;
  std::array<CovBaseline, kLoadControlCriteria.size()> loadControlCriteria_;
  CovBaseline monitoredValue_;
  CovBaseline commandPriority_;
};

}  // namespace QVRBACnetStack
