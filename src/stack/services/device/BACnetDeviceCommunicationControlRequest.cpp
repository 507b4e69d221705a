#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr auto kHighestEnableDisable = static_cast<uint32_t>(EnableDisable::disableInitiation);

}  // namespace

// DeviceCommunicationControl-Request ::= SEQUENCE { time-duration [0] Unsigned16 OPTIONAL,
//     enable-disable [1] ENUMERATED, password [2] CharacterString (SIZE(1..20)) OPTIONAL }
constinit const Schema BACnetDeviceCommunicationControlRequest::kSchema{
    .name = "BACnetDeviceCommunicationControlRequest",
    .datatype = Datatype::deviceCommunicationControlRequest,
    .noInput = {"Decode - no service parameters", RejectReason::missingRequiredParameter},
    .invalid = "Encode - Invalid BACnetDeviceCommunicationControlRequest object",
    .fields = {
        Context<&BACnetDeviceCommunicationControlRequest::timeDuration_>(
            0, "TimeDuration", "Decode - Failed to decode optional timeDuration (present but malformed)",
            "Failed to encode timeDuration")
            .Optional()
            .AtMost(UINT16_MAX, "Decode - timeDuration=[%u] is outside Unsigned16"),
        Context<&BACnetDeviceCommunicationControlRequest::enableDisable_>(
            1, "", "Decode - Failed to decode enableDisable", "Failed to encode enableDisable")
            .AtMost(kHighestEnableDisable, {"Decode - enableDisable value=[%u] is outside the defined range",
                                            RejectReason::undefinedEnumeration}),
        Context<&BACnetDeviceCommunicationControlRequest::password_>(
            2, "Password", "Decode - Failed to decode optional password (present but malformed)",
            "Failed to encode password")
            .Optional(),
        Check<&BACnetDeviceCommunicationControlRequest::CheckPassword>(),
    }};

bool BACnetDeviceCommunicationControlRequest::SetEnableDisable(EnableDisable value) {
  const auto number = static_cast<uint32_t>(value);
  if (number > kHighestEnableDisable) return Log().Error("invalid enableDisable value=[%u]", number);
  enableDisable_.SetValue(value);
  TagMembers();
  return true;
}

bool BACnetDeviceCommunicationControlRequest::CheckPassword(FieldReader& reader) const {
  if (MeetsPasswordRule()) return true;
  return Reject({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, RejectReason::other,
                "Decode - password of [%zu] characters ([%zu] octets, encoding=[%u]) is outside SIZE(1..20) or not "
                "well-formed (cl. 16.1.1.1.3)",
                password_.GetCharacterCount(), password_.GetLength(), static_cast<unsigned>(password_.GetEncoding()));
}

}  // namespace QVRBACnetStack
