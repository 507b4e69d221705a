#include "stack/logic/ChangeOfReliabilityValues.h"

#include "stack/database/ReadOwnProperty.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {
namespace {

using Parameters = BACnetNotificationParametersChangeOfReliability;
using Type = ObjectType;
using enum PropertyId;

struct ReportedProperties {
  std::initializer_list<ObjectType> types;
  std::initializer_list<PropertyId> properties;
};

constexpr ReportedProperties kReportedProperties[] = {
    {{Type::analogInput, Type::analogOutput, Type::analogValue, Type::binaryInput, Type::binaryValue,
      Type::multiStateInput, Type::multiStateValue, Type::pulseConverter, Type::globalGroup, Type::bitstringValue,
      Type::characterstringValue, Type::integerValue, Type::largeAnalogValue, Type::positiveIntegerValue, Type::channel,
      Type::lightingOutput},
     {presentValue}},
    {{Type::binaryOutput, Type::multiStateOutput, Type::binaryLightingOutput}, {presentValue, feedbackValue}},
    {{Type::loop}, {presentValue, controlledVariableValue, setpoint}},
    {{Type::program}, {programState, reasonForHalt, descriptionOfHalt}},
    {{Type::lifeSafetyPoint, Type::lifeSafetyZone}, {presentValue, mode, operationExpected}},
    {{Type::accumulator}, {pulseRate, presentValue}},
    {{Type::loadControl}, {presentValue, requestedShedLevel, actualShedLevel}},
    {{Type::accessDoor}, {doorAlarmState}},
    {{Type::timer}, {presentValue, timerState}},
    {{Type::accessPoint}, {accessEvent, accessEventTag, accessEventTime, accessEventCredential}},
    {{Type::accessZone}, {occupancyState}},
    {{Type::credentialDataInput}, {updateTime, presentValue}},
    {{Type::escalator, Type::lift}, {faultSignals}},
    {{Type::staging}, {presentValue, presentStage}},
};

std::span<const PropertyId> GetReportedProperties(ObjectType type) {
  for (const ReportedProperties& row : kReportedProperties) {
    if (std::ranges::find(row.types, type) != row.types.end()) return row.properties;
  }
  return {};
}

}  // namespace

static void AppendChangeOfReliabilityPropertyValue(PropertyId property, BACnetAbstractSyntaxType value,
                                                   Parameters& fresh) {
  if (!value.IsValid()) return;
  const auto number = static_cast<unsigned>(property);
  auto entry = TryMake<BACnetPropertyValue>(property, TryMake<BACnetAbstractSyntaxType>(std::move(value)));
  if (!entry || !entry->IsValid()) {
    Log().Error("failed to build the changeOfReliability propertyValue for propertyIdentifier=[%u]", number);
  } else if (!fresh.InsertPropertyValueAndTakeControl(std::move(entry))) {
    Log().Error("failed to insert the changeOfReliability propertyValue for propertyIdentifier=[%u]", number);
  }
}

static void SwapInChangeOfReliabilityPropertyValues(const Parameters& fresh, Parameters& parameters) {
  if (fresh.GetPropertyValueCount() == 0) return;
  parameters.ClearPropertyValues();
  for (size_t index = 0; index < fresh.GetPropertyValueCount(); ++index) {
    if (!parameters.InsertPropertyValueAndTakeControl(CloneOf(*fresh.GetPropertyValue(index)))) {
      Log().Error("failed to copy the rebuilt changeOfReliability propertyValue");
    }
  }
}

void FillChangeOfReliabilityPropertyValues(const ObjectContext& context, Parameters& parameters) {
  Parameters fresh;
  for (const PropertyId property : GetReportedProperties(context.object.GetObjectType())) {
    AppendChangeOfReliabilityPropertyValue(property, ReadOwnProperty(context, property), fresh);
  }
  SwapInChangeOfReliabilityPropertyValues(fresh, parameters);
}

void ReplaceEventEnrollmentChangeOfReliabilityPropertyValues(const BACnetDeviceObjectPropertyReference& reference,
                                                             const MonitoredObjectValues& monitored,
                                                             Parameters& parameters) {
  BACnetAbstractSyntaxType referenceValue(reference.Clone());
  if (!referenceValue.IsValid()) {
    Log().Error(
        "failed to copy the EventEnrollment Object_Property_Reference for its changeOfReliability propertyValues");
    return;
  }
  Parameters fresh;
  AppendChangeOfReliabilityPropertyValue(PropertyId::objectPropertyReference, std::move(referenceValue), fresh);
  AppendChangeOfReliabilityPropertyValue(reference.GetPropertyIdentifier(), monitored.value, fresh);
  AppendChangeOfReliabilityPropertyValue(PropertyId::reliability, monitored.reliability, fresh);
  AppendChangeOfReliabilityPropertyValue(PropertyId::statusFlags, monitored.statusFlags, fresh);
  SwapInChangeOfReliabilityPropertyValues(fresh, parameters);
}

}  // namespace QVRBACnetStack
