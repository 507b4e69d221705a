#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/enums/SecurityEnums.h"

namespace QVRBACnetStack {

// From where, and how well authenticated, a client must come for a policy or token to apply.
class BACnetAuthorizationConstraint : public Constructed<BACnetAuthorizationConstraint> {
 public:
  static const Schema kSchema;

  AuthorizationConstraintOrigin GetOrigin() const { return origin_.Get(); }
  AuthorizationConstraintAuthentication GetAuthentication() const { return authentication_.Get(); }

 private:
  bool CheckRanges(FieldReader& reader) const;

  BACnetAuthorizationConstraintOriginEnum origin_;
  BACnetAuthorizationConstraintAuthenticationEnum authentication_;
};

}  // namespace QVRBACnetStack
