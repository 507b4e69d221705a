#pragma once

#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/types/authorization/BACnetAccessToken.h"

namespace QVRBACnetStack {

// An authorization server's answer: a CHOICE, whose only arm so far is an access token.
class BACnetAuthRequestACK final : public ServiceAck<BACnetAuthRequestACK, ConfirmedService::authRequest> {
 public:
  static const Schema kSchema;
  static constexpr uint8_t kNoBranch = 255;

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  // False, too, for a copy that lost part of its token for lack of memory.
  bool IsValid() const override { return BACnetConstructed::IsValid() && accessToken_.IsValid(); }
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  bool GetElements(RenderElementList& /*elements*/) const override { return false; }

  // The number of the arm that Decode met, also when it was refused.
  uint8_t GetBranch() const { return branch_; }
  const BACnetAccessToken& GetAccessToken() const { return accessToken_; }

 private:
  bool ReadToken(FieldReader& reader);
  bool WriteToken(FieldWriter& writer) const;

  uint8_t branch_ = kNoBranch;
  BACnetAccessToken accessToken_;
};

}  // namespace QVRBACnetStack
