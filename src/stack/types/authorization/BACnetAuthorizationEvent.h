#pragma once

#include <optional>

#include "stack/types/addressing/BACnetAddress.h"
#include "stack/types/authorization/BACnetAccessToken.h"
#include "stack/types/authorization/BACnetAuthenticationClient.h"

namespace QVRBACnetStack {

// The record of a decision on whether a request is permitted.
class BACnetAuthorizationEvent : public Constructed<BACnetAuthorizationEvent> {
 public:
  static const Schema kSchema;

  BACnetAuthorizationEvent() = default;
  // An address, a token or details that memory cannot hold leave the copy reset and invalid.
  BACnetAuthorizationEvent(const BACnetAuthorizationEvent& other) : Constructed() { *this = other; }
  BACnetAuthorizationEvent& operator=(const BACnetAuthorizationEvent& other);
  BACnetAuthorizationEvent(BACnetAuthorizationEvent&&) = default;
  BACnetAuthorizationEvent& operator=(BACnetAuthorizationEvent&&) = default;

  // False, too, for a copy that lost part of its token for lack of memory.
  bool IsValid() const override { return BACnetConstructed::IsValid() && (!token_ || token_->IsValid()); }

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  const BACnetAddress& GetAddress() const { return address_; }
  const std::optional<BACnetAuthenticationClient>& GetClient() const { return client_; }
  const std::optional<BACnetAccessToken>& GetToken() const { return token_; }
  AuthorizationDecision GetDecision() const { return decision_.Get(); }
  // Invalid when absent.
  const BACnetPrimitiveCharSTRING& GetDecisionDetails() const { return decisionDetails_; }

 private:
  BACnetDateTime timestamp_;
  BACnetAddress address_;
  std::optional<BACnetAuthenticationClient> client_;
  std::optional<BACnetAccessToken> token_;
  BACnetAuthorizationDecision decision_;
  BACnetPrimitiveCharSTRING decisionDetails_;
};

}  // namespace QVRBACnetStack
