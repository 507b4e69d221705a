#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/authorization/BACnetAuthorizationConstraint.h"
#include "stack/types/authorization/BACnetAuthorizationScope.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// A permission that an authorization server has signed for a client. The stack carries it and checks nothing in it.
class BACnetAccessToken : public Constructed<BACnetAccessToken> {
 public:
  static const Schema kSchema;

  BACnetAccessToken() = default;
  // A list, a scope or a signature that memory cannot hold leaves the copy reset and invalid.
  BACnetAccessToken(const BACnetAccessToken& other) : Constructed() { *this = other; }
  BACnetAccessToken& operator=(const BACnetAccessToken& other);
  BACnetAccessToken(BACnetAccessToken&&) = default;
  BACnetAccessToken& operator=(BACnetAccessToken&&) = default;

  // False, too, for a copy that lost a list for lack of memory.
  bool IsValid() const override { return BACnetConstructed::IsValid() && audience_.IsValid() && scope_.IsValid(); }

  uint32_t GetIssuer() const { return issuer_.GetValue(); }
  const BACnetDateTime& GetIssued() const { return issued_; }
  const BACnetSequenceOf<BACnetPrimitiveINT>& GetAudience() const { return audience_; }
  // An absent limit is invalid.
  const BACnetDateTime& GetNotBefore() const { return notBefore_; }
  const BACnetDateTime& GetNotAfter() const { return notAfter_; }
  uint32_t GetClient() const { return client_.GetValue(); }
  const BACnetAuthorizationConstraint& GetConstraint() const { return constraint_; }
  const BACnetAuthorizationScope& GetScope() const { return scope_; }
  uint8_t GetKeyId() const { return static_cast<uint8_t>(keyId_.GetValue()); }
  Octets GetSignature() const { return signature_.GetValue(); }

 private:
  BACnetPrimitiveUINT issuer_;
  BACnetDateTime issued_;
  BACnetSequenceOf<BACnetPrimitiveINT> audience_;
  BACnetDateTime notBefore_;
  BACnetDateTime notAfter_;
  BACnetPrimitiveUINT client_;
  BACnetAuthorizationConstraint constraint_;
  BACnetAuthorizationScope scope_;
  BACnetPrimitiveUINT keyId_;
  BACnetPrimitiveOctSTRING signature_;
};

}  // namespace QVRBACnetStack
