#pragma once

#include "stack/enums/DeviceEnums.h"

namespace QVRBACnetStack {

// What a device's Segmentation_Supported lets it do.

constexpr bool TransmitsSegments(Segmentation supported) {
  return supported == Segmentation::segmentedBoth || supported == Segmentation::segmentedTransmit;
}

constexpr bool ReceivesSegments(Segmentation supported) {
  return supported == Segmentation::segmentedBoth || supported == Segmentation::segmentedReceive;
}

}  // namespace QVRBACnetStack
