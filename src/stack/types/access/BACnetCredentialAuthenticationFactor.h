#pragma once

#include "stack/types/access/BACnetAuthenticationFactor.h"

namespace QVRBACnetStack {

// A factor that a credential holds, and whether it is disabled.
class BACnetCredentialAuthenticationFactor : public Constructed<BACnetCredentialAuthenticationFactor> {
 public:
  static const Schema kSchema;

  BACnetCredentialAuthenticationFactor() = default;
  // A factor that memory cannot hold leaves the copy reset and invalid.
  BACnetCredentialAuthenticationFactor(const BACnetCredentialAuthenticationFactor& other) : Constructed() {
    *this = other;
  }
  BACnetCredentialAuthenticationFactor& operator=(const BACnetCredentialAuthenticationFactor& other);
  BACnetCredentialAuthenticationFactor(BACnetCredentialAuthenticationFactor&&) = default;
  BACnetCredentialAuthenticationFactor& operator=(BACnetCredentialAuthenticationFactor&&) = default;

  AccessAuthenticationFactorDisable GetDisable() const { return disable_.Get(); }
  const BACnetAuthenticationFactor& GetAuthenticationFactor() const { return authenticationFactor_; }

 private:
  BACnetAccessAuthenticationFactorDisable disable_;
  BACnetAuthenticationFactor authenticationFactor_;
};

}  // namespace QVRBACnetStack
