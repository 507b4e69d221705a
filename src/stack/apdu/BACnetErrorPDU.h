#pragma once

#include "stack/apdu/BACnetPDU.h"

namespace QVRBACnetStack {

class BACnetErrorBase;

// Clause 20.1.7: | 5, 0000 | invoke ID | error choice | error |
class BACnetErrorPDU final : public BACnetPDU {
 public:
  static constexpr PduType kType = PduType::error;

  BACnetErrorPDU();
  BACnetErrorPDU(const BACnetErrorBase& error, uint8_t invokeId);
  ~BACnetErrorPDU() override;

  // The error choice is that of the error.
  bool InsertErrorAndTakeOwnership(std::unique_ptr<BACnetErrorBase> error, uint8_t invokeId);
  ConfirmedService GetServiceChoice() const { return choice_; }
  const BACnetErrorBase* GetError() const { return error_.get(); }

  PduType GetPDUType() const override { return kType; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override;
  std::string GetTypeName() const override { return "ErrorPDU"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  // The highest error choice; it stands for no service in particular.
  static constexpr ConfirmedService kOtherService{127};
  static const Header kHeader;

  ConfirmedService choice_ = kOtherService;
  std::unique_ptr<BACnetErrorBase> error_;
};

}  // namespace QVRBACnetStack
