#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/reporting/AlgorithmInput.h"
#include "stack/reporting/RunResult.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

class BACnetEventParameter;
class BACnetEventParameterBase;
class BACnetFaultAlgorithm;

// Moves an object between NORMAL and the off-normal states (clause 13.3). The stack brings no algorithm of its own: a
// host derives one from this class, or from the class in EventAlgorithmInputs.h that holds its type's further inputs.
class BACnetEventAlgorithm {
 public:
  using EventValues = std::unique_ptr<BACnetNotificationParametersBase>;

  virtual ~BACnetEventAlgorithm() = default;

  // What the intrinsic reporting of an object type watches (clause 13.2.2.1).
  static std::optional<PropertyId> GetMonitoredValueProperty(ObjectType type);
  static bool IsMonitoredValueProperty(ObjectType type, PropertyId property) {
    return GetMonitoredValueProperty(type) == property;
  }

  virtual EventType GetEventType() const = 0;
  virtual bool CanMonitor(ObjectType type, PropertyId property) const = 0;
  virtual bool HasConfigurationError() const { return false; }
  virtual bool ConflictsWith(const BACnetFaultAlgorithm&) const { return false; }
  // A CHANGE_OF_STATE algorithm is told before each run.
  virtual void SetMonitoredProperty(PropertyId) {}

  // Event values are built only when there is a place for them.
  RunResult Run(const AlgorithmInput& input, int64_t now, EventValues* eventValues);
  bool IsTimeDelayRunning() const { return IsTimeDelayResult(lastRunResult_); }

  EventState GetCurrentState() const { return currentState_; }
  EventState GetPreviousState() const { return previousState_; }
  // Leaves the previous state as it is.
  void SetCurrentState(EventState state) { currentState_ = state; }
  // A transition, also to the present state: it ends a running time delay.
  void ChangeState(EventState state, EventValues* eventValues = nullptr);

  // Time_Delay, the limits and whatever else of the object's properties the algorithm keeps.
  virtual PropertyResult GetProperty(const PropertyRead&) const { return PropertyResult::declined; }
  virtual PropertyResult SetProperty(const ObjectContext&, const PropertyWrite&) { return PropertyResult::declined; }

  // An Event Enrollment's Event_Parameters.
  virtual bool BuildEventParameters(BACnetEventParameter& parameters) const = 0;
  virtual bool AreEventParametersUninitialized() const { return false; }
  virtual bool AreEventParametersWritable() const = 0;
  // The arm is of the algorithm's event type.
  virtual PropertyResult ApplyEventParameters(const BACnetEventParameterBase& arm,
                                              BACnetStackErrorContainer& error) = 0;

  // The property from which an Event Enrollment takes the algorithm's second input; invalid when there is none.
  const BACnetDeviceObjectPropertyReference& GetInputReference() const { return inputReference_; }
  virtual bool UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
    return inputReference_.UpdateDeviceInstance(oldInstance, newInstance);
  }

 protected:
  // Calls ChangeState when a transition is due. It never answers toFault or faultToNormal.
  virtual RunResult Evaluate(const AlgorithmInput& input, int64_t now, EventValues* eventValues) = 0;
  // Of the transition just made.
  virtual EventValues CreateEventValues() const = 0;

  BACnetDeviceObjectPropertyReference inputReference_;

 private:
  EventState currentState_ = EventState::normal;
  EventState previousState_ = EventState::normal;
  RunResult lastRunResult_ = RunResult::nothing;
};

}  // namespace QVRBACnetStack
