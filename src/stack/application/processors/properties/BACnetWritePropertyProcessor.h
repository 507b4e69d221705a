#pragma once

#include <optional>

#include "stack/application/ServiceContext.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "stack/types/control/BACnetValueSource.h"

namespace QVRBACnetStack {

// Clause 15.9.
class BACnetWritePropertyProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetWritePropertyRequest& request);
};

// The sender's BACnet address, for Value_Source. Nothing for a peer that is known only by the name of its connection.
std::optional<BACnetValueSource> BuildValueSourceFromNetworkParameters(const BACnetNetworkParameters& sender);
// Whether the sender has such an address: where it has and no value source was built, memory ran out for it.
bool HasValueSourceAddress(const BACnetNetworkParameters& sender);

// One write of WriteProperty or WritePropertyMultiple. A commandable property that is written without a priority is
// written at the lowest. A failure always leaves its reason in the write's error record.
bool WriteForPeer(const ServiceContext& context, BACnetObjectIdentifier object, PropertyWrite write,
                  const LogSite& site = {});

}  // namespace QVRBACnetStack
