#include <algorithm>
#include <limits>

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/transaction/SegmentationSupport.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kMaxMstpApduLength = 480;
constexpr uint32_t kMaxApduLength = 1476;
constexpr uint32_t kComplexAckHeaderLength = 3;
constexpr uint32_t kSegmentHeaderLength = 5;
constexpr uint64_t kMillisecondsPerSecond = 1000;

}  // namespace

uint16_t BACnetBusinessLogic::GetMaxAPDULength(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                               DataLinkType linkType, uint8_t requesterMaxApduCode) {
  uint32_t ownLimit = 0;
  if (!GetPropertyUInt(callbacks, device, device.GetDeviceIdentifier(), PropertyId::maxApduLengthAccepted, ownLimit)) {
    return Log().Error("Failed to get the maxApduLength for this device");
  }
  if (linkType > DataLinkType::ipv6) return Log().Error("Not supported data link type: [%u]", unsigned(linkType));
  if (requesterMaxApduCode > BACnetConfirmedRequestPDU::kLargestMaxApduCode) {
    return Log().Error("Invalid max apdu length from peer device: [%u]", requesterMaxApduCode);
  }
  const uint32_t linkLimit = linkType == DataLinkType::mstp ? kMaxMstpApduLength : kMaxApduLength;
  const uint32_t requesterLimit = BACnetConfirmedRequestPDU::MaxApduLengthEnumToValue(requesterMaxApduCode);
  return static_cast<uint16_t>(std::min({ownLimit, linkLimit, requesterLimit}));
}

uint32_t BACnetBusinessLogic::GetUsableResponseLength(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                                      DataLinkType linkType, const BACnetNetworkParameters& request) {
  const uint32_t apduLength = GetMaxAPDULength(device, callbacks, linkType, request.GetMaxApduLengthAccepted());
  if (apduLength <= kSegmentHeaderLength) return 0;
  const uint32_t unsegmented = apduLength - kComplexAckHeaderLength;
  if (!IsSegmentedResponsePossible(callbacks, device, request)) return unsegmented;

  uint32_t segments = BACnetConfirmedRequestPDU::MaxSegmentsAcceptedEnumToValue(request.GetMaxSegmentsAccepted());
  if (const uint32_t cap = device.GetMaxSegmentsToTransmit(); cap != 0) segments = std::min(segments, cap);
  return std::max(unsegmented, segments * (apduLength - kSegmentHeaderLength));
}

bool BACnetBusinessLogic::IsSegmentedResponsePossible(const BACnetStackCallbacks& callbacks,
                                                      const BACnetDBDevice& device,
                                                      const BACnetNetworkParameters& request) {
  return TransmitsSegments(device.GetSegmentationSupported()) && request.GetSegmentedResponseAccepted() &&
         callbacks.CallbackGetSystemTime;
}

bool BACnetBusinessLogic::GetExternalRequestTimeout(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                                    uint32_t& seconds) {
  const BACnetObjectIdentifier object = device.GetDeviceIdentifier();
  uint32_t timeout = 0;
  uint32_t retries = 0;
  if (!callbacks.CallbackGetSystemTime ||
      !GetPropertyUInt(callbacks, device, object, PropertyId::apduTimeout, timeout) ||
      !GetPropertyUInt(callbacks, device, object, PropertyId::numberOfApduRetries, retries)) {
    return false;
  }
  const uint64_t milliseconds = timeout * (uint64_t{retries} + 1);
  const uint64_t roundedUp = (milliseconds + kMillisecondsPerSecond - 1) / kMillisecondsPerSecond;
  seconds = static_cast<uint32_t>(std::min<uint64_t>(roundedUp, std::numeric_limits<uint32_t>::max()));
  return true;
}

}  // namespace QVRBACnetStack
