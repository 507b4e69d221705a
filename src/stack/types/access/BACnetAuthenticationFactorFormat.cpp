#include "stack/types/access/BACnetAuthenticationFactorFormat.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr Field VendorField(Field field) {
  return field.Optional()
      .Records(RejectReason::invalidTag)
      .AtMost(UINT16_MAX, "vendor-id or vendor-format is above 65535");
}

}  // namespace

// BACnetAuthenticationFactorFormat ::= SEQUENCE { format-type [0] BACnetAuthenticationFactorType,
//     vendor-id [1] Unsigned16 OPTIONAL, vendor-format [2] Unsigned16 OPTIONAL }
constinit const Schema BACnetAuthenticationFactorFormat::kSchema{
    .name = "BACnetAuthenticationFactorFormat",
    .datatype = Datatype::authenticationFactorFormat,
    .noInput = kSilent,
    .noRoom = kSilent,
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAuthenticationFactorFormat::formatType_>(0, "FormatType", "Failed to decode format-type")
            .AtMost(static_cast<uint32_t>(AuthenticationFactorType::userPassword), "format-type=[%u] is outside 0..24"),
        VendorField(
            Context<&BACnetAuthenticationFactorFormat::vendorId_>(1, "VendorId", "malformed optional vendorId")),
        VendorField(Context<&BACnetAuthenticationFactorFormat::vendorFormat_>(2, "VendorFormat",
                                                                              "malformed optional vendorFormat")),
    }};

bool BACnetAuthenticationFactorFormat::SetFormatType(AuthenticationFactorType formatType) {
  formatType_.SetValue(formatType);
  return MarkValid();
}

bool BACnetAuthenticationFactorFormat::SetVendorField(BACnetPrimitiveUINT& field, uint32_t value) {
  if (value > UINT16_MAX) return false;
  field.SetValue(value);
  // The value becomes valid through its format type alone.
  return TagMembers();
}

}  // namespace QVRBACnetStack
