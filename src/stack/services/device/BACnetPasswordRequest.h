#pragma once

#include <optional>
#include <string>

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"

namespace QVRBACnetStack {

// What DeviceCommunicationControl and ReinitializeDevice share: an optional password. Only its form is checked here;
// whether it is the right one is for the host to say. It is rendered like any field, so never log a rendering.
class BACnetPasswordRequest : public BACnetConfirmedServiceRequest {
 public:
  bool HasPassword() const { return password_.IsValid(); }
  // Empty when absent, and when memory cannot hold the copy, which it says.
  std::string GetPassword() const;
  std::optional<std::string_view> GetPasswordIfPresent() const {
    return HasPassword() ? std::optional<std::string_view>(password_.GetValue()) : std::nullopt;
  }

 protected:
  static constexpr size_t kMaxPasswordCharacters = 20;

  static bool HasPasswordSize(const BACnetPrimitiveCharSTRING& text) {
    return text.GetCharacterCount() != 0 && text.IsWithinCharacterLimit(kMaxPasswordCharacters);
  }
  bool MeetsPasswordRule() const { return !HasPassword() || (HasPasswordSize(password_) && password_.IsWellFormed()); }

  BACnetPrimitiveCharSTRING password_;
};

}  // namespace QVRBACnetStack
