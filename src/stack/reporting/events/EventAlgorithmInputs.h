// The event algorithms that need more than the monitored value. Each class holds those inputs, which the stack fills
// before a run, and leaves the algorithm itself to a subclass.

#pragma once

#include "stack/enums/ObjectEnums.h"
#include "stack/reporting/events/BACnetEventAlgorithm.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

template <EventType kType>
class EventAlgorithmOfType : public BACnetEventAlgorithm {
 public:
  EventType GetEventType() const final { return kType; }
};

// The input reference names the setpoint.
class BACnetFloatingLimitEventAlgorithm : public EventAlgorithmOfType<EventType::floatingLimit> {
 public:
  void SetSetpoint(float setpoint) { setpoint_ = setpoint; }
  void SetDiffLimits(float low, float high);
  float GetLowLimit() const { return setpoint_ - lowDiffLimit_; }
  float GetHighLimit() const { return setpoint_ + highDiffLimit_; }
  float GetLowDiffLimit() const { return lowDiffLimit_; }
  // Whether the low difference limit is the algorithm's own, and does not follow a Loop's Error_Limit.
  bool KeepsLowDiffLimit() const { return keepLowDiff_ && !lowDiffFromObject_; }
  void ClearLowDiffFromObject() { lowDiffFromObject_ = false; }

 protected:
  float setpoint_ = 0;
  float lowDiffLimit_ = 0;
  float highDiffLimit_ = 0;
  bool keepLowDiff_ = false;
  bool lowDiffFromObject_ = false;
};

// The counts are a log's Total_Record_Count.
class BACnetBufferReadyEventAlgorithm : public EventAlgorithmOfType<EventType::bufferReady> {
 public:
  void SetCounts(uint32_t previous, uint32_t current);
  void SetCurrentCount(uint32_t count) { currentCount_ = count; }

 protected:
  uint32_t currentCount_ = 0;
  std::optional<uint32_t> previousCount_;
};

// The input reference names the mode.
class BACnetChangeOfLifeSafetyEventAlgorithm : public EventAlgorithmOfType<EventType::changeOfLifeSafety> {
 public:
  void SetMode(uint32_t mode) { mode_ = mode; }
  void SetOperationExpected(uint32_t operation) { operationExpected_ = operation; }

 protected:
  std::optional<uint32_t> mode_;
  uint32_t operationExpected_ = 0;
};

// The input reference names the feedback value.
class BACnetCommandFailureEventAlgorithm : public EventAlgorithmOfType<EventType::commandFailure> {
 public:
  // A refusal keeps the earlier value.
  bool SetFeedbackValue(const BACnetAbstractSyntaxType& value);

 protected:
  std::unique_ptr<BACnetAbstractSyntaxType> feedbackValue_;
};

// The input reference names the time of the access event.
class BACnetAccessEventEventAlgorithm : public EventAlgorithmOfType<EventType::accessEvent> {
 public:
  void SetAccessEvent(uint32_t accessEventTag) { accessEventTag_ = accessEventTag; }
  void SetAccessEventAndTime(uint32_t accessEventTag, const BACnetDateTime& time);
  void SetAccessCredential(std::optional<uint32_t> deviceInstance, BACnetObjectIdentifier credential);

 protected:
  std::optional<uint32_t> accessEventTag_;
  BACnetDateTime accessEventTime_;
  std::optional<uint32_t> credentialDevice_;
  BACnetObjectIdentifier credential_;
};

class BACnetChangeOfTimerEventAlgorithm : public EventAlgorithmOfType<EventType::changeOfTimer> {
 public:
  // A pattern, or a value that is not valid, is no update time.
  void SetUpdateTime(const BACnetDateTime& time);
  // The optional fields of the notification. An expiration time that is not valid is left out.
  void SetTimerTransitionValues(std::optional<TimerTransition> lastStateChange, std::optional<uint32_t> initialTimeout,
                                const std::optional<BACnetDateTime>& expirationTime);
  const BACnetDeviceObjectPropertyReference& GetUpdateTimeReference() const { return inputReference_; }

 protected:
  std::optional<BACnetDateTime> updateTime_;
  std::optional<TimerTransition> lastStateChange_;
  std::optional<uint32_t> initialTimeout_;
  std::optional<BACnetDateTime> expirationTime_;
};

// A vendor's own algorithm.
class BACnetExtendedEventAlgorithm : public EventAlgorithmOfType<EventType::extended> {
 public:
  virtual uint32_t GetVendorId() const = 0;
  virtual uint32_t GetExtendedEventType() const = 0;
  void ClearIndication() { indication_.reset(); }

 protected:
  // What the vendor's code wants the next run to report. The stack only drops it, when that run does not take place.
  std::optional<uint16_t> indication_;
};

}  // namespace QVRBACnetStack
