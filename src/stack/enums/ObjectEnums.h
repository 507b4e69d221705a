// The enumerations of the general-purpose object types: binary, loop, program, file, log, timer, view and the like.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(BinaryPV, uint32_t, {
  inactive = 0,
  active = 1,
});
constexpr EnumDomain DomainOf(BinaryPV) {
  return {BinaryPV::active, "binaryPV is out of the defined ENUMERATED domain"};
}
using BACnetBinaryPV = BACnetEnumeration<BinaryPV>;

BACNET_NAMED_ENUM(Polarity, uint32_t, {
  normal = 0,
  reverse = 1,
});
constexpr EnumDomain DomainOf(Polarity) {
  return {Polarity::reverse, "polarity is out of the defined ENUMERATED domain"};
}
using BACnetPolarity = BACnetEnumeration<Polarity>;

BACNET_NAMED_ENUM(Action, uint32_t, {
  direct = 0,
  reverse = 1,
});
constexpr EnumDomain DomainOf(Action) {
  return {Action::reverse, "action is out of the defined ENUMERATED domain"};
}
using BACnetAction = BACnetEnumeration<Action>;

BACNET_NAMED_ENUM(ProgramState, uint32_t, {
  idle = 0,
  loading = 1,
  running = 2,
  waiting = 3,
  halted = 4,
  unloading = 5,
});
constexpr EnumDomain DomainOf(ProgramState) {
  return {ProgramState::unloading, "programState is out of the defined ENUMERATED domain"};
}
using BACnetProgramState = BACnetEnumeration<ProgramState>;

BACNET_NAMED_ENUM(ProgramRequest, uint32_t, {
  ready = 0,
  load = 1,
  run = 2,
  halt = 3,
  restart = 4,
  unload = 5,
});
constexpr EnumDomain DomainOf(ProgramRequest) {
  return {ProgramRequest::unload, "programRequest is out of the defined ENUMERATED domain"};
}
using BACnetProgramRequest = BACnetEnumeration<ProgramRequest>;

BACNET_NAMED_ENUM(ProgramError, uint32_t, {
  normal = 0,
  loadFailed = 1,
  internal = 2,
  program = 3,
  other = 4,
});
using BACnetProgramError = BACnetEnumeration<ProgramError>;

BACNET_NAMED_ENUM(FileAccessMethod, uint32_t, {
  recordAccess = 0,
  streamAccess = 1,
});
using BACnetFileAccessMethod = BACnetEnumeration<FileAccessMethod>;

BACNET_NAMED_ENUM(LoggingType, uint32_t, {
  polled = 0,
  cov = 1,
  triggered = 2,
});
using BACnetLoggingType = BACnetEnumeration<LoggingType>;

BACNET_NAMED_ENUM(ShedState, uint32_t, {
  shedInactive = 0,
  shedRequestPending = 1,
  shedCompliant = 2,
  shedNonCompliant = 3,
});
using BACnetShedState = BACnetEnumeration<ShedState>;

BACNET_NAMED_ENUM(TimerState, uint32_t, {
  idle = 0,
  running = 1,
  expired = 2,
});
constexpr EnumDomain DomainOf(TimerState) {
  return {TimerState::expired, "timerState is out of the defined ENUMERATED domain"};
}
using BACnetTimerState = BACnetEnumeration<TimerState>;

BACNET_NAMED_ENUM(TimerTransition, uint32_t, {
  none = 0,
  idleToRunning = 1,
  runningToIdle = 2,
  runningToRunning = 3,
  runningToExpired = 4,
  forcedToExpired = 5,
  expiredToIdle = 6,
  expiredToRunning = 7,
});
constexpr EnumDomain DomainOf(TimerTransition) {
  return {TimerTransition::expiredToRunning, "timerTransition is out of the defined ENUMERATED domain"};
}
using BACnetTimerTransition = BACnetEnumeration<TimerTransition>;

BACNET_NAMED_ENUM(WriteStatus, uint32_t, {
  idle = 0,
  inProgress = 1,
  successful = 2,
  failed = 3,
});
using BACnetWriteStatus = BACnetEnumeration<WriteStatus>;

BACNET_NAMED_ENUM(NodeType, uint32_t, {
  unknown = 0,
  system = 1,
  network = 2,
  device = 3,
  organizational = 4,
  area = 5,
  equipment = 6,
  point = 7,
  collection = 8,
  property = 9,
  functional = 10,
  other = 11,
  subsystem = 12,
  building = 13,
  floor = 14,
  section = 15,
  module = 16,
  tree = 17,
  member = 18,
  protocol = 19,
  room = 20,
  zone = 21,
});
using BACnetNodeType = BACnetEnumeration<NodeType>;

BACNET_NAMED_ENUM(Relationship, uint32_t, {
  unknown = 0,
  default_ = 1,
  contains = 2,
  containedBy = 3,
  uses = 4,
  usedBy = 5,
  commands = 6,
  commandedBy = 7,
  adjusts = 8,
  adjustedBy = 9,
  ingress = 10,
  egress = 11,
  suppliesAir = 12,
  receivesAir = 13,
  suppliesHotAir = 14,
  receivesHotAir = 15,
  suppliesCoolAir = 16,
  receivesCoolAir = 17,
  suppliesPower = 18,
  receivesPower = 19,
  suppliesGas = 20,
  receivesGas = 21,
  suppliesWater = 22,
  receivesWater = 23,
  suppliesHotWater = 24,
  receivesHotWater = 25,
  suppliesCoolWater = 26,
  receivesCoolWater = 27,
  suppliesSteam = 28,
  receivesSteam = 29,
});
using BACnetRelationship = BACnetEnumeration<Relationship>;

// clang-format on

}  // namespace QVRBACnetStack
