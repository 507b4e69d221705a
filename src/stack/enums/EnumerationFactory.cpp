// Which enumeration an ENUMERATED property holds. That can depend on the object type: Present_Value is a
// BACnetBinaryPV in a binary output and a BACnetDoorValue in an access door.

#include <initializer_list>

#include "stack/enums/AccessEnums.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/enums/ElevatorEnums.h"
#include "stack/enums/EngineeringUnits.h"
#include "stack/enums/EnumerationFactory.h"
#include "stack/enums/EventEnums.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/enums/LightingEnums.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/enums/SecurityEnums.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

using enum ObjectType;

bool IsStandard(ObjectType type) { return NameMapOf(type).Contains(static_cast<uint32_t>(type)); }

// A set of standard object types.
struct ObjectTypes {
  std::array<bool, static_cast<size_t>(colorTemperature) + 1> members;

  bool Contains(ObjectType type) const { return members[static_cast<size_t>(type)]; }
};

constexpr ObjectTypes Mark(std::initializer_list<ObjectType> types, bool member) {
  ObjectTypes set{};
  set.members.fill(!member);
  for (const ObjectType type : types) set.members[static_cast<size_t>(type)] = member;
  return set;
}

constexpr ObjectTypes Only(std::initializer_list<ObjectType> types) { return Mark(types, true); }
constexpr ObjectTypes AllBut(std::initializer_list<ObjectType> types) { return Mark(types, false); }
constexpr ObjectTypes kEveryType = AllBut({});

template <typename Enumeration>
std::unique_ptr<BACnetPrimitiveENUM> Make() {
  return TryMake<Enumeration>();
}

struct EnumeratedProperty {
  PropertyId property;
  std::unique_ptr<BACnetPrimitiveENUM> (*make)();
  ObjectTypes objectTypes;
};

constexpr EnumeratedProperty kEnumeratedProperties[] = {
    {PropertyId::action, Make<BACnetAction>, Only({loop})},
    {PropertyId::alarmValue, Make<BACnetBinaryPV>, Only({binaryInput, binaryOutput, binaryValue})},
    {PropertyId::alarmValues, Make<BACnetLifeSafetyState>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::alarmValues, Make<BACnetDoorAlarmState>, Only({accessDoor})},
    {PropertyId::alarmValues, Make<BACnetTimerState>, Only({timer})},
    {PropertyId::alarmValues, Make<BACnetAccessZoneOccupancyState>, Only({accessZone})},
    {PropertyId::controlledVariableUnits, Make<BACnetEngineeringUnits>, Only({loop})},
    {PropertyId::derivativeConstantUnits, Make<BACnetEngineeringUnits>, Only({loop})},
    {PropertyId::eventState, Make<BACnetEventState>,
     AllBut({calendar, file, group, averaging, structuredView, accessCredential, accessRights, accessUser,
             notificationForwarder, elevatorGroup, color, colorTemperature})},
    {PropertyId::eventType, Make<BACnetEventType>, Only({eventEnrollment})},
    {PropertyId::faultValues, Make<BACnetLifeSafetyState>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::faultValues, Make<BACnetDoorAlarmState>, Only({accessDoor})},
    {PropertyId::feedbackValue, Make<BACnetBinaryPV>, Only({binaryOutput})},
    {PropertyId::feedbackValue, Make<BACnetBinaryLightingPV>, Only({binaryLightingOutput})},
    {PropertyId::fileAccessMethod, Make<BACnetFileAccessMethod>, Only({file})},
    {PropertyId::integralConstantUnits, Make<BACnetEngineeringUnits>, Only({loop})},
    {PropertyId::notifyType, Make<BACnetNotifyType>,
     AllBut({calendar, file, group, averaging, structuredView, accessCredential, accessRights, accessUser,
             octetstringValue, notificationForwarder, elevatorGroup, color, colorTemperature})},
    {PropertyId::objectType, Make<BACnetObjectType>, kEveryType},
    {PropertyId::outputUnits, Make<BACnetEngineeringUnits>, Only({loop})},
    {PropertyId::polarity, Make<BACnetPolarity>, Only({binaryInput, binaryOutput, binaryLightingOutput})},
    {PropertyId::presentValue, Make<BACnetBinaryPV>, Only({binaryInput, binaryOutput, binaryValue})},
    {PropertyId::presentValue, Make<BACnetLifeSafetyState>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::presentValue, Make<BACnetShedState>, Only({loadControl})},
    {PropertyId::presentValue, Make<BACnetDoorValue>, Only({accessDoor})},
    {PropertyId::presentValue, Make<BACnetBinaryLightingPV>, Only({binaryLightingOutput})},
    {PropertyId::programChange, Make<BACnetProgramRequest>, Only({program})},
    {PropertyId::programState, Make<BACnetProgramState>, Only({program})},
    {PropertyId::proportionalConstantUnits, Make<BACnetEngineeringUnits>, Only({loop})},
    {PropertyId::reasonForHalt, Make<BACnetProgramError>, Only({program})},
    {PropertyId::reliability, Make<BACnetReliability>,
     AllBut(
         {calendar, file, group, averaging, structuredView, alertEnrollment, elevatorGroup, color, colorTemperature})},
    {PropertyId::relinquishDefault, Make<BACnetBinaryPV>, Only({binaryOutput, binaryValue})},
    {PropertyId::relinquishDefault, Make<BACnetDoorValue>, Only({accessDoor})},
    {PropertyId::relinquishDefault, Make<BACnetBinaryLightingPV>, Only({binaryLightingOutput})},
    {PropertyId::segmentationSupported, Make<BACnetSegmentation>, Only({device})},
    {PropertyId::systemStatus, Make<BACnetDeviceStatus>, Only({device})},
    {PropertyId::units, Make<BACnetEngineeringUnits>,
     Only({analogInput, analogOutput, analogValue, lifeSafetyPoint, accumulator, pulseConverter, integerValue,
           largeAnalogValue, positiveIntegerValue, staging})},
    {PropertyId::vtClassesSupported, Make<BACnetVTClass>, Only({device})},
    {PropertyId::maintenanceRequired, Make<BACnetMaintenance>, Only({lifeSafetyPoint, accessDoor})},
    {PropertyId::mode, Make<BACnetLifeSafetyMode>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::operationExpected, Make<BACnetLifeSafetyOperation>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::silenced, Make<BACnetSilencedState>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::trackingValue, Make<BACnetLifeSafetyState>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::lifeSafetyAlarmValues, Make<BACnetLifeSafetyState>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::acceptedModes, Make<BACnetLifeSafetyMode>, Only({lifeSafetyPoint, lifeSafetyZone})},
    {PropertyId::lastRestartReason, Make<BACnetRestartReason>, Only({device})},
    {PropertyId::loggingType, Make<BACnetLoggingType>, Only({trendLog, trendLogMultiple, timer})},
    {PropertyId::nodeType, Make<BACnetNodeType>, Only({structuredView})},
    {PropertyId::doorAlarmState, Make<BACnetDoorAlarmState>, Only({accessDoor})},
    {PropertyId::doorStatus, Make<BACnetDoorStatus>, Only({accessDoor})},
    {PropertyId::lockStatus, Make<BACnetLockStatus>, Only({accessDoor})},
    {PropertyId::maskedAlarmValues, Make<BACnetDoorAlarmState>, Only({accessDoor})},
    {PropertyId::securedStatus, Make<BACnetDoorSecuredStatus>, Only({accessDoor})},
    {PropertyId::accessAlarmEvents, Make<BACnetAccessEvent>, Only({accessPoint})},
    {PropertyId::accessEvent, Make<BACnetAccessEvent>, Only({accessPoint})},
    {PropertyId::accessTransactionEvents, Make<BACnetAccessEvent>, Only({accessPoint})},
    {PropertyId::authenticationStatus, Make<BACnetAuthenticationStatus>, Only({accessPoint})},
    {PropertyId::authorizationMode, Make<BACnetAuthorizationMode>, Only({accessPoint})},
    {PropertyId::credentialDisable, Make<BACnetAccessCredentialDisable>, Only({accessCredential})},
    {PropertyId::credentialStatus, Make<BACnetBinaryPV>, Only({accessCredential})},
    {PropertyId::failedAttemptEvents, Make<BACnetAccessEvent>, Only({accessPoint})},
    {PropertyId::lastAccessEvent, Make<BACnetAccessEvent>, Only({accessCredential})},
    {PropertyId::occupancyState, Make<BACnetAccessZoneOccupancyState>, Only({accessZone})},
    {PropertyId::passbackMode, Make<BACnetAccessPassbackMode>, Only({accessZone})},
    {PropertyId::reasonForDisable, Make<BACnetAccessCredentialDisableReason>, Only({accessCredential})},
    {PropertyId::userType, Make<BACnetAccessUserType>, Only({accessUser})},
    {PropertyId::backupAndRestoreState, Make<BACnetBackupState>, Only({device})},
    {PropertyId::faultType, Make<BACnetFaultType>, Only({eventEnrollment})},
    {PropertyId::authorizationExemptions, Make<BACnetAuthorizationExemption>, Only({accessCredential})},
    {PropertyId::writeStatus, Make<BACnetWriteStatus>, Only({channel})},
    {PropertyId::inProgress, Make<BACnetLightingInProgress>, Only({lightingOutput})},
    {PropertyId::inProgress, Make<BACnetColorOperationInProgress>, Only({color, colorTemperature})},
    {PropertyId::transition, Make<BACnetLightingTransition>, Only({lightingOutput})},
    {PropertyId::transition, Make<BACnetColorTransition>, Only({color, colorTemperature})},
    {PropertyId::lastStateChange, Make<BACnetTimerTransition>, Only({timer})},
    {PropertyId::timerState, Make<BACnetTimerState>, Only({timer})},
    {PropertyId::bacnetIpMode, Make<BACnetIPMode>, Only({networkPort})},
    {PropertyId::command, Make<BACnetNetworkPortCommand>, Only({networkPort})},
    {PropertyId::networkNumberQuality, Make<BACnetNetworkNumberQuality>, Only({networkPort})},
    {PropertyId::networkType, Make<BACnetNetworkType>, Only({networkPort})},
    {PropertyId::bacnetIpv6Mode, Make<BACnetIPMode>, Only({networkPort})},
    {PropertyId::carAssignedDirection, Make<BACnetLiftCarDirection>, Only({lift})},
    {PropertyId::carDoorCommand, Make<BACnetLiftCarDoorCommand>, Only({lift})},
    {PropertyId::carDoorStatus, Make<BACnetDoorStatus>, Only({lift})},
    {PropertyId::carDriveStatus, Make<BACnetLiftCarDriveStatus>, Only({lift})},
    {PropertyId::carLoadUnits, Make<BACnetEngineeringUnits>, Only({lift})},
    {PropertyId::carMode, Make<BACnetLiftCarMode>, Only({lift})},
    {PropertyId::carMovingDirection, Make<BACnetLiftCarDirection>, Only({lift})},
    {PropertyId::escalatorMode, Make<BACnetEscalatorMode>, Only({escalator})},
    {PropertyId::faultSignals, Make<BACnetEscalatorFault>, Only({escalator})},
    {PropertyId::faultSignals, Make<BACnetLiftFault>, Only({lift})},
    {PropertyId::groupMode, Make<BACnetLiftGroupMode>, Only({elevatorGroup})},
    {PropertyId::operationDirection, Make<BACnetEscalatorOperationDirection>, Only({escalator})},
    {PropertyId::protocolLevel, Make<BACnetProtocolLevel>, Only({networkPort})},
    {PropertyId::subordinateNodeTypes, Make<BACnetNodeType>, Only({structuredView})},
    {PropertyId::subordinateRelationships, Make<BACnetRelationship>, Only({structuredView})},
    {PropertyId::defaultSubordinateRelationship, Make<BACnetRelationship>, Only({structuredView})},
    {PropertyId::scHubConnectorState, Make<BACnetSCHubConnectorState>, Only({networkPort})},
};

// The maker of the enumeration that a property holds in an object type, or null for none.
std::unique_ptr<BACnetPrimitiveENUM> (*MakerOf(ObjectType objectType, PropertyId property))() {
  // These two mean the same in every object type, proprietary ones included.
  if (property == PropertyId::propertyList) return Make<BACnetPropertyIdentifier>;
  if (property == PropertyId::auditLevel) return Make<BACnetAuditLevel>;
  if (!IsStandard(objectType)) return nullptr;
  for (const EnumeratedProperty& row : kEnumeratedProperties) {
    if (row.property == property && row.objectTypes.Contains(objectType)) return row.make;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<BACnetPrimitiveENUM> BACnetPrimitiveENUM::EnumerationFactory(ObjectType objectType,
                                                                             PropertyId property) {
  if (const auto make = MakerOf(objectType, property)) return make();
  if (!IsStandard(objectType)) {
    return Log().Error("Unknown objectType=[%u] for enumerated values", static_cast<unsigned>(objectType));
  }
  return Log().Error("PropertyIdentifier=[%u] is not an enumeration for objectType=[%u]",
                     static_cast<unsigned>(property), static_cast<unsigned>(objectType));
}

bool HoldsEnumeration(ObjectType objectType, PropertyId property) { return MakerOf(objectType, property) != nullptr; }

}  // namespace QVRBACnetStack
