#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"

namespace QVRBACnetStack {

// The device that issues access tokens, and the keys that it signs them with.
class BACnetAuthorizationServer : public Constructed<BACnetAuthorizationServer> {
 public:
  static const Schema kSchema;

  BACnetAuthorizationServer() = default;
  // A signing key that memory cannot hold leaves the copy reset and invalid.
  BACnetAuthorizationServer(const BACnetAuthorizationServer& other) : Constructed() { *this = other; }
  BACnetAuthorizationServer& operator=(const BACnetAuthorizationServer& other);
  BACnetAuthorizationServer(BACnetAuthorizationServer&&) = default;
  BACnetAuthorizationServer& operator=(BACnetAuthorizationServer&&) = default;

  uint32_t GetAuthServer() const { return authServer_.GetValue(); }
  // An absent key is invalid.
  const BACnetPrimitiveOctSTRING& GetSigningKey1() const { return signingKey1_; }
  const BACnetPrimitiveOctSTRING& GetSigningKey2() const { return signingKey2_; }

 private:
  BACnetPrimitiveUINT authServer_;
  BACnetPrimitiveOctSTRING signingKey1_;
  BACnetPrimitiveOctSTRING signingKey2_;
};

}  // namespace QVRBACnetStack
