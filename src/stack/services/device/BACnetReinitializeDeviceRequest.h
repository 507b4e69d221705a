#pragma once

#include <optional>
#include <string_view>

#include "stack/enums/DeviceEnums.h"
#include "stack/services/device/BACnetPasswordRequest.h"

namespace QVRBACnetStack {

// Tells a device to restart, to begin or end a backup or restore, or to activate pending changes (clause 16.4).
class BACnetReinitializeDeviceRequest final
    : public ConfirmedRequest<BACnetReinitializeDeviceRequest, ConfirmedService::reinitializeDevice,
                              BACnetPasswordRequest> {
 public:
  static const Schema kSchema;

  BACnetReinitializeDeviceRequest() = default;
  BACnetReinitializeDeviceRequest(ReinitializedStateOfDevice state, std::optional<std::string_view> password,
                                  uint8_t characterSetOctet = 0);

  bool SetReinitializeDevice(ReinitializedStateOfDevice state, std::optional<std::string_view> password,
                             uint8_t characterSetOctet = 0);
  ReinitializedStateOfDevice GetReinitializedStateOfDevice() const { return state_.Get(); }

 private:
  bool SetReinitializedStateOfDevice(ReinitializedStateOfDevice state);
  bool SetPassword(std::string_view text, uint8_t characterSetOctet);
  bool CheckPassword(FieldReader& reader) const;

  BACnetReinitializedStateOfDevice state_;
};

}  // namespace QVRBACnetStack
