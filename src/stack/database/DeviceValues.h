// The plain records of a device. Their initial values are those of a new device.

#pragma once

#include "stack/enums/DeviceEnums.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/host/HostValues.h"
#include "stack/objects/ports/NetworkPortParameters.h"

namespace QVRBACnetStack {

struct SegmentationSettings {
  Segmentation supported = Segmentation::segmentedBoth;
  uint32_t maxSegmentsAccepted = 16;
  uint32_t apduSegmentTimeout = 5000;  // milliseconds
  uint8_t proposedWindowSize = 1;      // when sending
  uint8_t maxReceiveWindowSize = 1;
  uint8_t maxSegmentsToTransmit = 0;  // of one response; 0 for no limit
};

// In seconds, as the Device properties of the same names.
struct BackupAndRestoreTimes {
  uint16_t backupFailureTimeout = 0;
  uint16_t backupPreparationTime = 0;
  uint16_t restorePreparationTime = 0;
  uint16_t restoreCompletionTime = 0;
};

}  // namespace QVRBACnetStack
