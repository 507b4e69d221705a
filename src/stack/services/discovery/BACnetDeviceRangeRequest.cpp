#include "stack/services/discovery/BACnetDeviceRangeRequest.h"

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

namespace {

// The range may reach the instance of a device that has none yet.
constexpr uint32_t kHighestLimit = BACnetObjectIdentifier::kNoInstance;

}  // namespace

bool BACnetDeviceRangeRequest::SetDeviceInstanceRangeLimits(uint32_t low, uint32_t high) {
  const LogSite site = Log().InClass(typeid(*this));
  // Each refusal takes away the limit that it is about, and leaves a request that cannot go out: one limit alone is
  // no range.
  if (high < low) {
    site.Error("device instance range low limit is greater than device instance high range limit");
    lowLimit_.Reset();
  } else if (!SetDeviceInstanceRangeLowLimit(low)) {
    site.Error("Failed to set the device instance range low limit");
    lowLimit_.Reset();
  } else if (!SetDeviceInstanceRangeHighLimit(high)) {
    site.Error("Failed to set the device instance range high limit");
    highLimit_.Reset();
  } else {
    Revalidate();  // a Who-Has still needs its object
    return true;
  }
  return MarkInvalid();
}

bool BACnetDeviceRangeRequest::SetDeviceInstanceRangeLowLimit(uint32_t low) {
  if (low <= kHighestLimit) return lowLimit_.SetValue(low);
  return Log()
      .InClass(typeid(*this))
      .Error("Invalid device instance range low limit=[%u]. Must be between 0 and 4194303 inclusively", low);
}

bool BACnetDeviceRangeRequest::SetDeviceInstanceRangeHighLimit(uint32_t high) {
  if (high <= kHighestLimit) return highLimit_.SetValue(high);
  return Log()
      .InClass(typeid(*this))
      .Error("Invalid device instance range high limit=[%u]. Must be between 0 and 4194303 inclusively", high);
}

bool BACnetDeviceRangeRequest::GetDeviceInstanceRangeLimits(uint32_t& low, uint32_t& high) const {
  if (!HasLimits()) return false;
  low = lowLimit_.GetValue();
  high = highLimit_.GetValue();
  return true;
}

bool BACnetDeviceRangeRequest::AsksDevice(uint32_t deviceInstance) const {
  return !HasLimits() || (deviceInstance >= lowLimit_.GetValue() && deviceInstance <= highLimit_.GetValue());
}

size_t BACnetDeviceRangeRequest::GetMinimumMemoryCount() const {
  const size_t count = BACnetConstructed::GetMinimumMemoryCount();
  if (HasLimits()) return count;
  const BACnetPrimitiveUINT& lone = lowLimit_.IsValid() ? lowLimit_ : highLimit_;
  return lone.IsValid() ? count - lone.GetMinimumMemoryCount() : count;
}

bool BACnetDeviceRangeRequest::CheckDecodedLimits(const LimitFaults& faults) const {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (lowLimit_.IsValid() != highLimit_.IsValid()) return site.Error("%s", faults.onlyOne);
  if (!HasLimits()) return true;
  const uint32_t low = lowLimit_.GetValue();
  const uint32_t high = highLimit_.GetValue();
  if (low > kHighestLimit || high > kHighestLimit) return site.Error("%s", faults.tooHigh);
  if (low > high) return site.Error("%s", faults.reversed);
  return true;
}

}  // namespace QVRBACnetStack
