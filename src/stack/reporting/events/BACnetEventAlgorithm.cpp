/*
 * Selects the property that an object type's intrinsic reporting watches, and keeps the states and
 * the last result around the evaluation that a derived class supplies.
 */
#include "stack/reporting/events/BACnetEventAlgorithm.h"

namespace QVRBACnetStack {

std::optional<PropertyId> BACnetEventAlgorithm::GetMonitoredValueProperty(ObjectType type) {
  using enum ObjectType;
  // clang-format off
  switch (type) {
    case analogInput: case analogOutput: case analogValue: case binaryInput: case binaryOutput: case binaryValue:
    case multiStateInput: case multiStateOutput: case multiStateValue: case lifeSafetyPoint: case lifeSafetyZone:
    case pulseConverter: case loadControl: case credentialDataInput: case bitstringValue: case characterstringValue:
    case integerValue: case largeAnalogValue: case positiveIntegerValue: case channel: case lightingOutput:
    case binaryLightingOutput:
      return PropertyId::presentValue;
    case loop: return PropertyId::controlledVariableValue;
    case program: return PropertyId::programState;
    case trendLog: case eventLog: case trendLogMultiple: return PropertyId::totalRecordCount;
    case accumulator: return PropertyId::pulseRate;
    case globalGroup: return PropertyId::memberStatusFlags;
    case accessDoor: return PropertyId::doorAlarmState;
    case timer: return PropertyId::timerState;
    case accessPoint: return PropertyId::accessEvent;
    case accessZone: return PropertyId::occupancyState;
    case escalator: case lift: return PropertyId::passengerAlarm;
    // With no property here, IsMonitoredValueProperty is false for whatever property it is asked
    // about.
    default: return std::nullopt;
  }
  // clang-format on
}

RunResult BACnetEventAlgorithm::Run(const AlgorithmInput& input, int64_t now, EventValues* eventValues) {
  // Evaluate may call ChangeState, which resets the last result, so the result of the whole run is
  // stored afterwards and prevails.
  lastRunResult_ = Evaluate(input, now, eventValues);
  return lastRunResult_;
}

void BACnetEventAlgorithm::ChangeState(EventState state, EventValues* eventValues) {
  // A transition to the present state makes the previous state equal to it.
  previousState_ = std::exchange(currentState_, state);
  // Outside a run this makes IsTimeDelayRunning false at once.
  lastRunResult_ = RunResult::nothing;
  // CreateEventValues takes no arguments and describes the transition just made, so both states
  // must be set before it is called.
  if (eventValues) *eventValues = CreateEventValues();
}

}  // namespace QVRBACnetStack
