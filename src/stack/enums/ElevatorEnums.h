// The enumerations of the Elevator Group, Lift and Escalator objects.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(LiftGroupMode, uint32_t, {
  unknown = 0,
  normal = 1,
  downPeak = 2,
  twoWay = 3,
  fourWay = 4,
  emergencyPower = 5,
  upPeak = 6,
});
constexpr EnumDomain DomainOf(LiftGroupMode) {
  return {LiftGroupMode::upPeak, "liftGroupMode is out of the defined ENUMERATED domain"};
}
using BACnetLiftGroupMode = BACnetEnumeration<LiftGroupMode>;

BACNET_NAMED_ENUM(LiftCarDirection, uint32_t, {
  unknown = 0,
  none = 1,
  stopped = 2,
  up = 3,
  down = 4,
  upAndDown = 5,
});
using BACnetLiftCarDirection = BACnetEnumeration<LiftCarDirection>;

BACNET_NAMED_ENUM(LiftCarDoorCommand, uint32_t, {
  none = 0,
  open = 1,
  close = 2,
});
constexpr EnumDomain DomainOf(LiftCarDoorCommand) {
  return {LiftCarDoorCommand::close, "liftCarDoorCommand is out of the defined ENUMERATED domain"};
}
using BACnetLiftCarDoorCommand = BACnetEnumeration<LiftCarDoorCommand>;

BACNET_NAMED_ENUM(LiftCarMode, uint32_t, {
  unknown = 0,
  normal = 1,
  vip = 2,
  homing = 3,
  parking = 4,
  attendantControl = 5,
  firefighterControl = 6,
  emergencyPower = 7,
  inspection = 8,
  cabinetRecall = 9,
  earthquakeOperation = 10,
  fireOperation = 11,
  outOfService = 12,
  occupantEvacuation = 13,
});
using BACnetLiftCarMode = BACnetEnumeration<LiftCarMode>;

BACNET_NAMED_ENUM(LiftCarDriveStatus, uint32_t, {
  unknown = 0,
  stationary = 1,
  braking = 2,
  accelerate = 3,
  decelerate = 4,
  ratedSpeed = 5,
  singleFloorJump = 6,
  twoFloorJump = 7,
  threeFloorJump = 8,
  multiFloorJump = 9,
});
using BACnetLiftCarDriveStatus = BACnetEnumeration<LiftCarDriveStatus>;

BACNET_NAMED_ENUM(LiftFault, uint32_t, {
  controllerFault = 0,
  driveAndMotorFault = 1,
  governorAndSafetyGearFault = 2,
  liftShaftDeviceFault = 3,
  powerSupplyFault = 4,
  safetyInterlockFault = 5,
  doorClosingFault = 6,
  doorOpeningFault = 7,
  carStoppedOutsideLandingZone = 8,
  callButtonStuck = 9,
  startFailure = 10,
  controllerSupplyFault = 11,
  selfTestFailure = 12,
  runtimeLimitExceeded = 13,
  positionLost = 14,
  driveTemperatureExceeded = 15,
  loadMeasurementFault = 16,
});
using BACnetLiftFault = BACnetEnumeration<LiftFault>;

BACNET_NAMED_ENUM(EscalatorFault, uint32_t, {
  controllerFault = 0,
  driveAndMotorFault = 1,
  mechanicalComponentFault = 2,
  overspeedFault = 3,
  powerSupplyFault = 4,
  safetyDeviceFault = 5,
  controllerSupplyFault = 6,
  driveTemperatureExceeded = 7,
  combPlateFault = 8,
});
using BACnetEscalatorFault = BACnetEnumeration<EscalatorFault>;

BACNET_NAMED_ENUM(EscalatorMode, uint32_t, {
  unknown = 0,
  stop = 1,
  up = 2,
  down = 3,
  inspection = 4,
  outOfService = 5,
});
using BACnetEscalatorMode = BACnetEnumeration<EscalatorMode>;

BACNET_NAMED_ENUM(EscalatorOperationDirection, uint32_t, {
  unknown = 0,
  stopped = 1,
  upRatedSpeed = 2,
  upReducedSpeed = 3,
  downRatedSpeed = 4,
  downReducedSpeed = 5,
});
using BACnetEscalatorOperationDirection = BACnetEnumeration<EscalatorOperationDirection>;

// clang-format on

}  // namespace QVRBACnetStack
