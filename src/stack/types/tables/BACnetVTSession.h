#pragma once

#include "stack/types/addressing/BACnetAddress.h"

namespace QVRBACnetStack {

// One row of Active_VT_Sessions: the numbers of a virtual-terminal session at both ends, and the peer's address.
class BACnetVTSession : public Constructed<BACnetVTSession> {
 public:
  static const Schema kSchema;

  BACnetVTSession() = default;
  // An address that memory cannot hold leaves the copy reset and invalid.
  BACnetVTSession(const BACnetVTSession& other) : Constructed() { *this = other; }
  BACnetVTSession& operator=(const BACnetVTSession& other);
  BACnetVTSession(BACnetVTSession&&) = default;
  BACnetVTSession& operator=(BACnetVTSession&&) = default;

 private:
  BACnetPrimitiveUINT localVtSessionId_;
  BACnetPrimitiveUINT remoteVtSessionId_;
  BACnetAddress remoteVtAddress_;
};

}  // namespace QVRBACnetStack
