#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/AccessEnums.h"

namespace QVRBACnetStack {

// A format of authentication factors that a reader accepts. The vendor fields identify a custom one.
class BACnetAuthenticationFactorFormat : public Constructed<BACnetAuthenticationFactorFormat> {
 public:
  static const Schema kSchema;

  // Makes the value valid. Only Decode limits the format type.
  bool SetFormatType(AuthenticationFactorType formatType);
  // Both refuse what is no Unsigned16, and then change nothing; neither makes the value valid or invalid.
  bool SetVendorId(uint32_t vendorId) { return SetVendorField(vendorId_, vendorId); }
  bool SetVendorFormat(uint32_t vendorFormat) { return SetVendorField(vendorFormat_, vendorFormat); }

  AuthenticationFactorType GetFormatType() const { return formatType_.Get(); }
  std::optional<uint32_t> GetVendorId() const { return ValueIfPresent(vendorId_); }
  std::optional<uint32_t> GetVendorFormat() const { return ValueIfPresent(vendorFormat_); }

 private:
  bool SetVendorField(BACnetPrimitiveUINT& field, uint32_t value);

  BACnetAuthenticationFactorType formatType_;
  BACnetPrimitiveUINT vendorId_;
  BACnetPrimitiveUINT vendorFormat_;
};

}  // namespace QVRBACnetStack
