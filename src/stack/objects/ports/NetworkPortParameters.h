#pragma once

#include "stack/enums/NetworkEnums.h"
#include "stack/host/HostValues.h"

namespace QVRBACnetStack {

// What a new Network Port is given beside its type.
struct NetworkPortParameters {
  ProtocolLevel protocolLevel = ProtocolLevel::bacnetApplication;
  uint16_t networkNumber = 0;
  NetworkNumberQuality networkNumberQuality = NetworkNumberQuality::unknown;
  uint32_t referencePort = BACNET_NETWORK_PORT_DEFAULT;
};

}  // namespace QVRBACnetStack
