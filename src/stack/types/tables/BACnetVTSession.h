#pragma once

#include "stack/types/addressing/BACnetAddress.h"

namespace QVRBACnetStack {

// One row of Active_VT_Sessions: the numbers of a virtual-terminal session at both ends, and the peer's address.
class BACnetVTSession : public Constructed<BACnetVTSession> {
 public:
  static const Schema kSchema;

 private:
  BACnetPrimitiveUINT localVtSessionId_;
  BACnetPrimitiveUINT remoteVtSessionId_;
  BACnetAddress remoteVtAddress_;
};

}  // namespace QVRBACnetStack
