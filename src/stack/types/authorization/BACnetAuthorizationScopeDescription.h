#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"

namespace QVRBACnetStack {

// An extended scope that a device knows, with a text that explains it.
class BACnetAuthorizationScopeDescription : public Constructed<BACnetAuthorizationScopeDescription> {
 public:
  static const Schema kSchema;

  const std::string& GetScopeName() const { return scopeName_.GetValue(); }
  const std::string& GetDescription() const { return description_.GetValue(); }

 private:
  BACnetPrimitiveCharSTRING scopeName_;
  BACnetPrimitiveCharSTRING description_;
};

}  // namespace QVRBACnetStack
