#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/logic/BACnetBusinessLogic.h"

// For a processor that fits its Complex-ACK to the requester.
namespace QVRBACnetStack {

// In octets of service data; 0 when that is not known.
inline uint32_t GetAnswerRoom(const ServiceContext& context) {
  return BACnetBusinessLogic::GetUsableResponseLength(context.callbacks, context.device, context.link.GetDataLinkType(),
                                                      context.parameters);
}

// Why not even the shortest answer fits.
inline AbortReason GetNoRoomReason(const ServiceContext& context) {
  return BACnetBusinessLogic::IsSegmentedResponsePossible(context.callbacks, context.device, context.parameters)
             ? AbortReason::bufferOverflow
             : AbortReason::segmentationNotSupported;
}

}  // namespace QVRBACnetStack
