#include "stack/services/device/BACnetReinitializeDeviceRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr auto kHighestState = static_cast<uint32_t>(ReinitializedStateOfDevice::activateChanges);

}  // namespace

// ReinitializeDevice-Request ::= SEQUENCE { reinitialized-state-of-device [0] ENUMERATED,
//     password [1] CharacterString (SIZE(1..20)) OPTIONAL }
constinit const Schema BACnetReinitializeDeviceRequest::kSchema{
    .name = "BACnetReinitializeDeviceRequest",
    .datatype = Datatype::reinitializeDeviceRequest,
    .fields = {
        Context<&BACnetReinitializeDeviceRequest::state_>(0, "")
            .LoggedAs("ReinitializedStateOfDevice")
            .AtMost(kHighestState, {"ReinitializedStateOfDevice out of range: %u", RejectReason::undefinedEnumeration}),
        Context<&BACnetReinitializeDeviceRequest::password_>(
            1, "Password", "Failed to decode optional password (present but malformed)", "Failed to encode password")
            .Optional(),
        Check<&BACnetReinitializeDeviceRequest::CheckPassword>(),
    }};

BACnetReinitializeDeviceRequest::BACnetReinitializeDeviceRequest(ReinitializedStateOfDevice state,
                                                                 std::optional<std::string_view> password,
                                                                 uint8_t characterSetOctet) {
  if (!SetReinitializeDevice(state, password, characterSetOctet))
    Log().Error("unable to set a reinitialized device request");
}

bool BACnetReinitializeDeviceRequest::SetReinitializeDevice(ReinitializedStateOfDevice state,
                                                            std::optional<std::string_view> password,
                                                            uint8_t characterSetOctet) {
  MarkInvalid();
  if (!SetReinitializedStateOfDevice(state)) return Log().Error("failed to set the reinitialized state of device");
  password_.Reset();
  if (password && !SetPassword(*password, characterSetOctet)) return Log().Error("failed to set the password");
  return MarkValid();
}

bool BACnetReinitializeDeviceRequest::SetReinitializedStateOfDevice(ReinitializedStateOfDevice state) {
  const auto number = static_cast<uint32_t>(state);
  if (number <= kHighestState) return state_.SetValue(state);
  return Log().Error("invalid reinitialized state of device=[%u]. Must be between 0 and 7 inclusively", number);
}

bool BACnetReinitializeDeviceRequest::SetPassword(std::string_view text, uint8_t characterSetOctet) {
  BACnetPrimitiveCharSTRING password;
  if (!password.SetValueFromRawEncoding(text, characterSetOctet)) return Log().Error("failed to set the password");
  if (!HasPasswordSize(password)) {
    return Log().Error("invalid password of [%zu] characters ([%zu] octets), must be between 1 and 20 characters",
                       password.GetCharacterCount(), password.GetLength());
  }
  if (!password.IsWellFormed()) {
    return Log().Error("invalid password: [%zu] octets in encoding [%u] that are not well-formed UTF-8",
                       password.GetLength(), characterSetOctet);
  }
  // The request's setter marks it valid next, which gives the new member its tag.
  password_ = std::move(password);
  return true;
}

bool BACnetReinitializeDeviceRequest::CheckPassword(FieldReader& reader) const {
  if (MeetsPasswordRule()) return true;
  return Reject({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, RejectReason::other,
                "Decode - password of [%zu] characters ([%zu] octets) is outside SIZE(1..20) or not well-formed",
                password_.GetCharacterCount(), password_.GetLength());
}

}  // namespace QVRBACnetStack
