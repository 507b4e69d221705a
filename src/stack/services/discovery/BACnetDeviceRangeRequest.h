#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"

namespace QVRBACnetStack {

// What Who-Is and Who-Has share: the range of device instances that are asked, with both limits or neither.
class BACnetDeviceRangeRequest : public BACnetUnconfirmedServiceRequest {
 public:
  // A refusal leaves the request invalid, and without the limit that it refused: a reversed range loses its low limit,
  // a high limit out of range only itself.
  bool SetDeviceInstanceRangeLimits(uint32_t low, uint32_t high);
  // False, with the arguments untouched, when there are no limits.
  bool GetDeviceInstanceRangeLimits(uint32_t& low, uint32_t& high) const;
  bool HasLimits() const { return lowLimit_.IsValid() && highLimit_.IsValid(); }
  // Without limits every device is asked.
  bool AsksDevice(uint32_t deviceInstance) const;
  // Both limits or none: a limit that a refusal left alone counts for nothing.
  size_t GetMinimumMemoryCount() const override;

 protected:
  // Each service has its own words for what can be wrong with decoded limits.
  struct LimitFaults {
    const char* onlyOne;
    const char* tooHigh;
    const char* reversed;
  };

  // Logs a fault but records no reason: nobody answers an unconfirmed request.
  bool CheckDecodedLimits(const LimitFaults& faults) const;

  BACnetPrimitiveUINT lowLimit_;
  BACnetPrimitiveUINT highLimit_;

 private:
  bool SetDeviceInstanceRangeLowLimit(uint32_t low);
  bool SetDeviceInstanceRangeHighLimit(uint32_t high);
};

}  // namespace QVRBACnetStack
