#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/addressing/BACnetHostNPort.h"

namespace QVRBACnetStack {

// The other end of the secure connection that a message came over, and the roles that it may play.
class BACnetAuthenticationPeer : public Constructed<BACnetAuthenticationPeer> {
 public:
  static const Schema kSchema;

  BACnetAuthenticationPeer() = default;
  // A host name that memory cannot hold leaves the copy reset and invalid.
  BACnetAuthenticationPeer(const BACnetAuthenticationPeer& other) : Constructed() { *this = other; }
  BACnetAuthenticationPeer& operator=(const BACnetAuthenticationPeer& other);
  BACnetAuthenticationPeer(BACnetAuthenticationPeer&&) = default;
  BACnetAuthenticationPeer& operator=(BACnetAuthenticationPeer&&) = default;

  const BACnetHostNPort& GetHost() const { return host_; }
  uint32_t GetDevice() const { return device_.GetValue(); }
  bool IsAuthAware() const { return authAware_.GetValue(); }
  bool IsRouter() const { return router_.GetValue(); }
  bool IsHub() const { return hub_.GetValue(); }

 private:
  BACnetHostNPort host_;
  BACnetPrimitiveUINT device_;
  BACnetPrimitiveBOOL authAware_;
  BACnetPrimitiveBOOL router_;
  BACnetPrimitiveBOOL hub_;
};

}  // namespace QVRBACnetStack
