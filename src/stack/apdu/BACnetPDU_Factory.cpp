#include "stack/apdu/Pdus.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetPDU> BACnetPDU::BACnetPDUFactory(PduType type) {
  switch (type) {
    // clang-format off
    case PduType::confirmedRequest:   return TryMake<BACnetConfirmedRequestPDU>();
    case PduType::unconfirmedRequest: return TryMake<BACnetUnconfirmedRequestPDU>();
    case PduType::simpleAck:          return TryMake<BACnetSimpleACKPDU>();
    case PduType::complexAck:         return TryMake<BACnetComplexACKPDU>();
    case PduType::segmentAck:         return TryMake<BACnetSegmentACKPDU>();
    case PduType::error:              return TryMake<BACnetErrorPDU>();
    case PduType::reject:             return TryMake<BACnetRejectPDU>();
    case PduType::abort:              return TryMake<BACnetAbortPDU>();
      // clang-format on
  }
  return nullptr;
}

}  // namespace QVRBACnetStack
