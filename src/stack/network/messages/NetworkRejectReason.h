#pragma once

#include <cstdint>

namespace QVRBACnetStack {

// Clause 6.4.4.
enum class NetworkRejectReason : uint8_t {
  other,
  notConnectedToDNET,
  routerBusy,
  unknownNetworkLayerMessageType,
  messageTooLongToBeRouted,
  removed,
  addressingError,
};

}  // namespace QVRBACnetStack
