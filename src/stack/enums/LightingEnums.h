// The enumerations of the lighting and colour objects.

#pragma once

#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

// clang-format off

BACNET_NAMED_ENUM(BinaryLightingPV, uint32_t, {
  off = 0,
  on = 1,
  warn = 2,
  warnOff = 3,
  warnRelinquish = 4,
  stop = 5,
  toggle = 6,
});
using BACnetBinaryLightingPV = BACnetEnumeration<BinaryLightingPV>;

BACNET_NAMED_ENUM(LightingOperation, uint32_t, {
  none = 0,
  fadeTo = 1,
  rampTo = 2,
  stepUp = 3,
  stepDown = 4,
  stepOn = 5,
  stepOff = 6,
  warn = 7,
  warnOff = 8,
  warnRelinquish = 9,
  stop = 10,
  restoreOn = 11,
  defaultOn = 12,
  toggleRestore = 13,
  toggleDefault = 14,
});
using BACnetLightingOperation = BACnetEnumeration<LightingOperation>;

BACNET_NAMED_ENUM(LightingInProgress, uint32_t, {
  idle = 0,
  fadeActive = 1,
  rampActive = 2,
  notControlled = 3,
  other = 4,
  trimActive = 5,
});
using BACnetLightingInProgress = BACnetEnumeration<LightingInProgress>;

BACNET_NAMED_ENUM(LightingTransition, uint32_t, {
  none = 0,
  fade = 1,
  ramp = 2,
});
using BACnetLightingTransition = BACnetEnumeration<LightingTransition>;

BACNET_NAMED_ENUM(ColorOperation, uint32_t, {
  none = 0,
  fadeToColor = 1,
  fadeToCct = 2,
  rampToCct = 3,
  stepUpCct = 4,
  stepDownCct = 5,
  stop = 6,
});
using BACnetColorOperation = BACnetEnumeration<ColorOperation>;

BACNET_NAMED_ENUM(ColorOperationInProgress, uint32_t, {
  idle = 0,
  fadeActive = 1,
  rampActive = 2,
  notControlled = 3,
  other = 4,
});
using BACnetColorOperationInProgress = BACnetEnumeration<ColorOperationInProgress>;

BACNET_NAMED_ENUM(ColorTransition, uint32_t, {
  none = 0,
  fade = 1,
  ramp = 2,
});
using BACnetColorTransition = BACnetEnumeration<ColorTransition>;

// clang-format on

}  // namespace QVRBACnetStack
