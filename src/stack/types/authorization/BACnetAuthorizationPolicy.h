#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/authorization/BACnetAuthorizationConstraint.h"
#include "stack/types/authorization/BACnetAuthorizationScope.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// What a device permits to some clients without a token, and for how long.
class BACnetAuthorizationPolicy : public Constructed<BACnetAuthorizationPolicy> {
 public:
  static const Schema kSchema;

  // False, too, for a copy that lost a list for lack of memory.
  bool IsValid() const override { return BACnetConstructed::IsValid() && clients_.IsValid() && scope_.IsValid(); }

  // An absent limit is invalid.
  const BACnetDateTime& GetNotBefore() const { return notBefore_; }
  const BACnetDateTime& GetNotAfter() const { return notAfter_; }
  const BACnetSequenceOf<BACnetPrimitiveUINT>& GetClients() const { return clients_; }
  const BACnetAuthorizationConstraint& GetConstraint() const { return constraint_; }
  const BACnetAuthorizationScope& GetScope() const { return scope_; }

 private:
  BACnetDateTime notBefore_;
  BACnetDateTime notAfter_;
  BACnetSequenceOf<BACnetPrimitiveUINT> clients_;
  BACnetAuthorizationConstraint constraint_;
  BACnetAuthorizationScope scope_;
};

}  // namespace QVRBACnetStack
