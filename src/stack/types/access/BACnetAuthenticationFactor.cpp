#include "stack/types/access/BACnetAuthenticationFactor.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetAuthenticationFactor ::= SEQUENCE { format-type [0] BACnetAuthenticationFactorType,
//                                           format-class [1] Unsigned, value [2] OCTET STRING }
constinit const Schema BACnetAuthenticationFactor::kSchema{
    .name = "BACnetAuthenticationFactor",
    .datatype = Datatype::authenticationFactor,
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetAuthenticationFactor::formatType_>(0, "FormatType")
            .LoggedAs("formatType")
            .AtMost(static_cast<uint32_t>(AuthenticationFactorType::userPassword), "formatType=[%u] is outside 0..24"),
        Context<&BACnetAuthenticationFactor::formatClass_>(1, "FormatClass").LoggedAs("formatClass"),
        Context<&BACnetAuthenticationFactor::value_>(2, "Value").LoggedAs("value"),
    }};

BACnetAuthenticationFactor::BACnetAuthenticationFactor(AuthenticationFactorType formatType, uint32_t formatClass,
                                                       Octets value) {
  SetFormatType(formatType);
  SetFormatClass(formatClass);
  if (!SetValue(value)) Log().Error("failed to set value when creating BACnetAuthenticationFactor");
}

BACnetAuthenticationFactor::BACnetAuthenticationFactor(const BACnetAuthenticationFactor& other)
    : BACnetAuthenticationFactor() {
  *this = other;
}

BACnetAuthenticationFactor& BACnetAuthenticationFactor::operator=(const BACnetAuthenticationFactor& other) {
  if (this == &other) return *this;
  Reset();
  formatType_ = other.formatType_;
  formatClass_ = other.formatClass_;
  // The octet string tells when memory runs out.
  const bool isCopied = !other.value_.IsValid() || value_.SetValue(other.GetValue());
  TagMembers();
  SetValid(isCopied && other.IsValid());
  return *this;
}

bool BACnetAuthenticationFactor::SetFormatType(AuthenticationFactorType formatType) {
  formatType_.SetValue(formatType);
  Revalidate();
  return true;
}

bool BACnetAuthenticationFactor::SetFormatClass(uint32_t formatClass) {
  formatClass_.SetValue(formatClass);
  Revalidate();
  return true;
}

bool BACnetAuthenticationFactor::SetValue(Octets value) {
  if (value.size() > kMaxBufferLength) {
    return Log().Error("authentication factor value of %zu octets is longer than 65535", value.size());
  }
  const bool isStored = value_.SetValue(value);
  Revalidate();
  if (!isStored) return Log().Error("failed to set the value");
  return true;
}

}  // namespace QVRBACnetStack
