#pragma once

#include <optional>

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/application/ServiceContext.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"

namespace QVRBACnetStack {

// Clause 15.5.
class BACnetReadPropertyProcessor {
 public:
  static bool Process(const ServiceContext& context, const BACnetReadPropertyRequest& request,
                      BACnetComplexACKPDU& answer);
};

// In a read, the instance 4194303 stands for this Device, or for the Network Port by which the request came. Nothing
// when there is no such port.
std::optional<BACnetObjectIdentifier> ResolveWildcardInstance(const ServiceContext& context,
                                                              BACnetObjectIdentifier object, const LogSite& site = {});

// Logs a read that fails.
bool ReadForPeer(const ServiceContext& context, BACnetObjectIdentifier object, const PropertyRead& read,
                 const LogSite& site = {});

}  // namespace QVRBACnetStack
