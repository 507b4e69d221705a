#pragma once

#include "stack/objects/StateRoles.h"
#include "stack/reporting/events/BACnetEventAlgorithm.h"
#include "stack/reporting/events/EventReportingProperties.h"
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"

namespace QVRBACnetStack {

// A property's value, with what an algorithm needs to decide whether it can monitor that property.
struct MonitoredValue {
  const BACnetAbstractSyntaxType* value = nullptr;
  ObjectType objectType{};
  PropertyId property{};
};

// Everything that one evaluation goes by.
struct EvaluationInputs {
  const BACnetStackCallbacks& callbacks;
  MonitoredValue monitored;
  const BACnetAbstractSyntaxType* statusFlags = nullptr;
  TransitionFlags ackRequired{};  // of the Notification Class
  // What was found before any algorithm ran; it holds over what the fault algorithm finds.
  Reliability firstStageReliability = Reliability::noFaultDetected;
  // Only the reliability is evaluated: the algorithms do not see the value.
  bool reliabilityChanged = false;
  int32_t utcOffset = 0;
  // The first-stage reliability was set by hand on an object out of service, and counts even while inhibited.
  bool hostReliability = false;
  // What the fault algorithm watches in place of the monitored value.
  std::optional<MonitoredValue> faultInput = {};
  // The event algorithm runs only for the property that the object type reports.
  bool intrinsic = false;
};

// The event reporting of one object (clause 13.2.2): its reporting properties, its Event_State, and the fault algorithm
// and event algorithm that decide it. A device gives an object one with AddAlarmAndEventObject.
class BACnetStackAlarmAndEventObject : public ObjectState, public ReliabilityEvaluator {
 public:
  using Notification = BACnetStackEventNotificationParameters;

  // Reliability for a Network Port; else what the type's fault algorithm monitors, else what its event algorithm does.
  static std::optional<PropertyId> GetIntrinsicMonitoredProperty(ObjectType type);
  static bool IsEventReportingInputProperty(ObjectType type, PropertyId property);
  // No-fault-detected, and false, when the host does not say.
  static Reliability ReadHostFirstStageReliability(const ObjectContext& context);
  static bool ReadHostOutOfService(const ObjectContext& context);

  // Setting up

  void SetNotificationClass(uint32_t instance) { properties_.notificationClass = instance; }
  void SetEventEnable(const TransitionFlags& enable) { properties_.eventEnable = enable; }
  void SetNotifyType(NotifyType type) { properties_.notifyType = type; }
  // False also returns to NORMAL, without a notification, and forgets every transition.
  void SetEventDetectionEnable(bool enable);
  void SetEventAlgorithmAndTakeControl(std::unique_ptr<BACnetEventAlgorithm> algorithm);
  bool SetFaultAlgorithmAndTakeControl(std::unique_ptr<BACnetFaultAlgorithm> algorithm);
  void Clear();

  // The state

  EventState GetEventState() const { return eventAlgorithm_ ? eventAlgorithm_->GetCurrentState() : ownEventState_; }
  uint32_t GetNotificationClass() const { return properties_.notificationClass; }
  NotifyType GetNotifyType() const { return properties_.notifyType; }
  const TransitionFlags& GetEventEnable() const { return properties_.eventEnable; }
  bool IsEventDetectionEnabled() const { return properties_.eventDetectionEnable; }
  bool IsReliabilityEvaluationInhibited() const final { return reliabilityEvaluationInhibit_; }
  // That of the last evaluation.
  int32_t GetUtcOffset() const { return utcOffset_; }

  Reliability GetReliability(Reliability firstStage, bool hostReliability) const;
  Reliability GetConfigurationReliability(Reliability firstStage) const;
  bool HasConfigurationError() const;

  // The algorithms; null when there is none, or none of class T.

  template <class T = BACnetEventAlgorithm>
  T* GetEventAlgorithm() const {
    return dynamic_cast<T*>(eventAlgorithm_.get());
  }
  template <class T = BACnetFaultAlgorithm>
  T* GetFaultAlgorithm() const {
    return dynamic_cast<T*>(faultAlgorithm_.get());
  }
  // For a caller that expects one: it logs when there is none at all.
  BACnetEventAlgorithm* GetEventAlgorithmByEventType(EventType type) const;

  // The last transition of each kind

  const TransitionFlags& GetAckedTransitions() const { return properties_.ackedTransitions; }
  void AckTransition(EventTransition transition) { properties_.ackedTransitions[transition] = true; }
  const ByTransition<BACnetTimeStamp>& GetEventTimeStamps() const { return properties_.eventTimeStamps; }
  const BACnetTimeStamp& GetEventTimeStampByTransition(EventTransition transition) const {
    return properties_.eventTimeStamps[transition];
  }
  const Notification& GetNotificationParametersOfPreviousTransition(EventTransition transition) const {
    return lastNotifications_[transition];
  }

  // Evaluation (_Evaluation.cpp)

  // Makes at most one transition, faults first, and describes it in `notification` but for the event object. A
  // transition that Event_Enable does not report takes place all the same, and answers `nothing`.
  RunResult CheckAndRunAlgorithms(const EvaluationInputs& inputs, Notification& notification);

  // Properties (_Properties.cpp)

  PropertyResult GetProperty(const PropertyRead& read) const;
  PropertyResult SetProperty(const ObjectContext& context, const PropertyWrite& write);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override {
    return SetProperty(context, write);
  }
  void OnObjectRenumbered(BACnetDBDevice&, BACnetObjectIdentifier from, BACnetObjectIdentifier to) override {
    properties_.FollowNotificationClass(from, to);
  }

 private:
  class Evaluation;

  void ChangeEventState(EventState state);
  Reliability GetFaultAlgorithmReliability() const;
  void SetEventAlgorithmInhibit(bool inhibit);
  void SetReliabilityEvaluationInhibit(bool inhibit);

  EventReportingProperties properties_;
  ByTransition<Notification> lastNotifications_;  // for their acknowledgement
  int32_t utcOffset_ = 0;
  EventState ownEventState_ = EventState::normal;  // while there is no event algorithm to hold it
  bool firstEvaluationPending_ = true;
  bool eventAlgorithmInhibit_ = false;
  bool inhibitReturnPending_ = false;
  bool reliabilityEvaluationInhibit_ = false;
  // The first-stage fault that was reported last, so that it is not reported twice.
  Reliability latchedReliability_ = Reliability::noFaultDetected;
  std::unique_ptr<BACnetEventAlgorithm> eventAlgorithm_;
  std::unique_ptr<BACnetFaultAlgorithm> faultAlgorithm_;
};

}  // namespace QVRBACnetStack
