#include "stack/types/access/BACnetAuthenticationPolicy.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetAuthenticationPolicy ::= SEQUENCE { policy [0] SEQUENCE OF SEQUENCE {...}, order-enforced [1] BOOLEAN,
//                                           timeout [2] Unsigned }
constinit const Schema BACnetAuthenticationPolicy::kSchema{
    .name = "BACnetAuthenticationPolicy",
    .datatype = Datatype::authenticationPolicy,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetAuthenticationPolicy::policy_>(0, "Policy", "policy"),
        Context<&BACnetAuthenticationPolicy::orderEnforced_>(1, "OrderEnforced", "order-enforced").RenderUntagged(),
        Context<&BACnetAuthenticationPolicy::timeout_>(2, "Timeout", "timeout").RenderUntagged(),
    }};

BACnetAuthenticationPolicy& BACnetAuthenticationPolicy::operator=(const BACnetAuthenticationPolicy& other) {
  if (this == &other) return *this;
  auto elements = other.policy_;
  if (elements.GetSize() != other.policy_.GetSize()) {
    Log().Error(
        "BACnetAuthenticationPolicy::operator= - failed to clone/insert a Policy element; leaving the previous list "
        "intact");
    return *this;
  }
  Constructed::operator=(other);
  policy_ = std::move(elements);
  orderEnforced_ = other.orderEnforced_;
  timeout_ = other.timeout_;
  return *this;
}

}  // namespace QVRBACnetStack
