#pragma once

#include <string_view>

#include "stack/services/discovery/BACnetDeviceIdentityRequest.h"

namespace QVRBACnetStack {

// An unconfigured device's request for an identity (clause 16.11).
class BACnetWhoAmIRequest final
    : public UnconfirmedRequest<BACnetWhoAmIRequest, UnconfirmedService::whoAmI, BACnetDeviceIdentityRequest> {
 public:
  static const Schema kSchema;

  BACnetWhoAmIRequest() = default;
  BACnetWhoAmIRequest(uint16_t vendorId, std::string_view modelName, std::string_view serialNumber,
                      uint8_t modelNameCharacterSet, uint8_t serialNumberCharacterSet);

  bool SetWhoAmIRequest(uint16_t vendorId, std::string_view modelName, std::string_view serialNumber,
                        uint8_t modelNameCharacterSet, uint8_t serialNumberCharacterSet);
};

}  // namespace QVRBACnetStack
