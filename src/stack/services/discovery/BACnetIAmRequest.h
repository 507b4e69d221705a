#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"

namespace QVRBACnetStack {

// A device's announcement of itself (clause 16.10).
class BACnetIAmRequest final : public UnconfirmedRequest<BACnetIAmRequest, UnconfirmedService::iAm> {
 public:
  static const Schema kSchema;

  BACnetIAmRequest() = default;
  BACnetIAmRequest(uint32_t deviceInstance, uint32_t maxApduLengthAccepted, Segmentation segmentation,
                   uint32_t vendorId);

  bool SetIAmRequest(uint32_t deviceInstance, uint32_t maxApduLengthAccepted, Segmentation segmentation,
                     uint32_t vendorId);

  // The device's instance number.
  uint32_t GetIAmDeviceIdentifier() const { return deviceIdentifier_.GetInstance(); }
  uint32_t GetMaxApduLengthAccepted() const { return maxApduLengthAccepted_.GetValue(); }
  Segmentation GetSegmentationSupported() const { return segmentationSupported_.Get(); }
  uint16_t GetVendorId() const { return static_cast<uint16_t>(vendorId_.GetValue()); }

 private:
  bool SetSegmentationSupported(Segmentation segmentation);
  bool SetVendorId(uint32_t vendorId);

  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  BACnetPrimitiveUINT maxApduLengthAccepted_;
  BACnetSegmentation segmentationSupported_;
  BACnetPrimitiveUINT vendorId_;
};

}  // namespace QVRBACnetStack
