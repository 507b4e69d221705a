#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"

namespace QVRBACnetStack {

// An extended scope that a device knows, with a text that explains it.
class BACnetAuthorizationScopeDescription : public Constructed<BACnetAuthorizationScopeDescription> {
 public:
  static const Schema kSchema;

  BACnetAuthorizationScopeDescription() = default;
  // A name or a description that memory cannot hold leaves the copy reset and invalid.
  BACnetAuthorizationScopeDescription(const BACnetAuthorizationScopeDescription& other) : Constructed() {
    *this = other;
  }
  BACnetAuthorizationScopeDescription& operator=(const BACnetAuthorizationScopeDescription& other);
  BACnetAuthorizationScopeDescription(BACnetAuthorizationScopeDescription&&) = default;
  BACnetAuthorizationScopeDescription& operator=(BACnetAuthorizationScopeDescription&&) = default;

  const std::string& GetScopeName() const { return scopeName_.GetValue(); }
  const std::string& GetDescription() const { return description_.GetValue(); }

 private:
  BACnetPrimitiveCharSTRING scopeName_;
  BACnetPrimitiveCharSTRING description_;
};

}  // namespace QVRBACnetStack
