#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/enums/SecurityEnums.h"
#include "stack/types/authorization/BACnetAuthenticationClient.h"
#include "stack/types/authorization/BACnetAuthenticationPeer.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// The record of a decision on whether a peer may speak for a client.
class BACnetAuthenticationEvent : public Constructed<BACnetAuthenticationEvent> {
 public:
  static const Schema kSchema;

  BACnetAuthenticationEvent() = default;
  // A host name or details that memory cannot hold leave the copy reset and invalid.
  BACnetAuthenticationEvent(const BACnetAuthenticationEvent& other) : Constructed() { *this = other; }
  BACnetAuthenticationEvent& operator=(const BACnetAuthenticationEvent& other);
  BACnetAuthenticationEvent(BACnetAuthenticationEvent&&) = default;
  BACnetAuthenticationEvent& operator=(BACnetAuthenticationEvent&&) = default;

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  const BACnetAuthenticationPeer& GetPeer() const { return peer_; }
  const BACnetAuthenticationClient& GetClient() const { return client_; }
  AuthenticationDecision GetDecision() const { return decision_.Get(); }
  // Invalid when absent.
  const BACnetPrimitiveCharSTRING& GetDecisionDetails() const { return decisionDetails_; }

 private:
  BACnetDateTime timestamp_;
  BACnetAuthenticationPeer peer_;
  BACnetAuthenticationClient client_;
  BACnetAuthenticationDecision decision_;
  BACnetPrimitiveCharSTRING decisionDetails_;
};

}  // namespace QVRBACnetStack
