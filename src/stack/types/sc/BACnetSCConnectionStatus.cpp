#include "stack/types/sc/BACnetSCConnectionStatus.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

BACnetDateTime BACnetSCConnectionStatus::GetUnspecifiedDateTime() {
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  return unspecified;
}

bool BACnetSCConnectionStatus::IsErrorConnectionState(SCConnectionState state) {
  return state == SCConnectionState::disconnectedWithErrors || state == SCConnectionState::failedToConnect;
}

bool BACnetSCConnectionStatus::StoreConnectionState(SCConnectionState state) {
  if (state > SCConnectionState::failedToConnect) return false;
  connectionState_.SetValue(static_cast<uint32_t>(state));
  // A field is written under the tag that it carries, and the state may bring the error fields into use.
  return TagMembers();
}

bool BACnetSCConnectionStatus::RefuseConnectionState(SCConnectionState state) const {
  return Log()
      .InClass(typeid(*this), "SetConnectionState")
      .Error("Invalid connectionState=[%u]", static_cast<unsigned>(state));
}

bool BACnetSCConnectionStatus::SetConnectTimestamp(const BACnetDateTime& timestamp) {
  if (!timestamp.IsValid()) return Log().InClass(typeid(*this)).Error("Invalid connectTimestamp");
  connectTimestamp_ = timestamp;
  return TagMembers();
}

bool BACnetSCConnectionStatus::SetDisconnectTimestamp(const BACnetDateTime& timestamp) {
  if (!timestamp.IsValid()) return Log().InClass(typeid(*this)).Error("Invalid disconnectTimestamp");
  disconnectTimestamp_ = timestamp;
  return TagMembers();
}

bool BACnetSCConnectionStatus::SetError(ErrorClass errorClass, ErrorCode errorCode) {
  error_.emplace(errorClass, errorCode);
  return TagMembers();
}

bool BACnetSCConnectionStatus::SetErrorDetails(std::string_view details) {
  if (details.size() > BACnetPrimitiveCharSTRING::kMaxLength) return false;
  errorDetails_.emplace(details);
  return TagMembers();
}

void BACnetSCConnectionStatus::ClearErrorAndDetails() {
  error_.reset();
  errorDetails_.reset();
}

bool BACnetSCConnectionStatus::DropMisplacedError(const char* clause) {
  if (IsInErrorState() || (!error_ && !errorDetails_)) return true;
  Log()
      .InClass(typeid(*this), "Decode")
      .Error(
          "Non-conformant %s: error/error-details present with connectionState=[%u] (cl. %s: shall be absent) - "
          "dropped",
          GetSchema().name, connectionState_.GetValue(), clause);
  ClearErrorAndDetails();
  return true;
}

}  // namespace QVRBACnetStack
