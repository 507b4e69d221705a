#pragma once

#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"

namespace QVRBACnetStack {

// Asks for the objects with active or unacknowledged events (clause 13.12). It is complete without any parameter.
class BACnetGetEventInformationRequest final
    : public ConfirmedRequest<BACnetGetEventInformationRequest, ConfirmedService::getEventInformation> {
 public:
  static const Schema kSchema;

  BACnetGetEventInformationRequest() { Reset(); }

  // Where the previous answer ended.
  std::optional<BACnetObjectIdentifier> GetLastReceivedObjectIdentifier() const {
    return ValueIfPresent(lastReceived_);
  }

  size_t GetMinimumMemoryCount() const override;

 private:
  BACnetPrimitiveObjectIdentifier lastReceived_;
};

}  // namespace QVRBACnetStack
