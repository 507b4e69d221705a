#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {

// A reader that an authentication policy asks for. Entries with the same index are alternatives.
class BACnetAuthenticationPolicyElement : public Constructed<BACnetAuthenticationPolicyElement> {
 public:
  static const Schema kSchema;

  const BACnetDeviceObjectReference& GetCredentialDataInput() const { return credentialDataInput_; }
  uint32_t GetIndex() const { return index_.GetValue(); }

 private:
  BACnetDeviceObjectReference credentialDataInput_;
  BACnetPrimitiveUINT index_;
};

}  // namespace QVRBACnetStack
