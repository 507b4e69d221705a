#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/types/access/BACnetAuthenticationPolicyElement.h"

namespace QVRBACnetStack {

// The readers at which an access point wants a factor, whether their order matters, and the seconds allowed.
class BACnetAuthenticationPolicy : public Constructed<BACnetAuthenticationPolicy> {
 public:
  static const Schema kSchema;

  BACnetAuthenticationPolicy() = default;
  BACnetAuthenticationPolicy(const BACnetAuthenticationPolicy&) = default;
  // Changes nothing when the list cannot be copied.
  BACnetAuthenticationPolicy& operator=(const BACnetAuthenticationPolicy& other);

  bool IsValid() const override { return BACnetConstructed::IsValid() && policy_.IsValid(); }

  const BACnetSequenceOf<BACnetAuthenticationPolicyElement>& GetPolicy() const { return policy_; }
  bool IsOrderEnforced() const { return orderEnforced_.GetValue(); }
  uint32_t GetTimeout() const { return timeout_.GetValue(); }

 private:
  BACnetSequenceOf<BACnetAuthenticationPolicyElement> policy_;
  BACnetPrimitiveBOOL orderEnforced_;
  BACnetPrimitiveUINT timeout_;
};

}  // namespace QVRBACnetStack
