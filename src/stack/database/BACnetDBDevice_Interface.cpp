// The calls from a device and its objects up to the stack that holds them.

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"

namespace QVRBACnetStack {

void BACnetDBDevice::SetInterface(BACnetInterface& stack) {
  interface_ = &stack;
  reportChange_ = [&stack](uint32_t device, BACnetObjectIdentifier object, PropertyId property) {
    stack.UpdateValue(device, object, property);
  };
  renumberDataLinks_ = [&stack](uint32_t oldInstance, uint32_t newInstance) {
    stack.UpdateDataLinkDeviceInstance(oldInstance, newInstance);
  };
}

}  // namespace QVRBACnetStack
