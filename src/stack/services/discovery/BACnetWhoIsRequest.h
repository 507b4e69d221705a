#pragma once

#include "stack/services/discovery/BACnetDeviceRangeRequest.h"

namespace QVRBACnetStack {

// Asks devices to announce themselves (clause 16.10). Without limits it has no octets: to send one, call MarkValid on
// an empty request.
class BACnetWhoIsRequest final
    : public UnconfirmedRequest<BACnetWhoIsRequest, UnconfirmedService::whoIs, BACnetDeviceRangeRequest> {
 public:
  static const Schema kSchema;

  BACnetWhoIsRequest() = default;
  BACnetWhoIsRequest(uint32_t lowLimit, uint32_t highLimit);

  bool GetElements(RenderElementList& elements) const override;

 private:
  bool CheckLimits(FieldReader& reader) const;
};

}  // namespace QVRBACnetStack
