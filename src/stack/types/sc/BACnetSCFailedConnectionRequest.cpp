#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {
namespace {

bool SetOrLeaveOut(BACnetPrimitiveOctSTRING& field, Octets value, size_t length, const char* name,
                   const LogSite& site = {}) {
  if (value.empty()) {
    field.Reset();
    return true;
  }
  if (value.size() != length) return site.Error("Invalid %s length=[%zu]", name, value.size());
  return field.SetValue(value) || site.Error("Failed to set %s", name);
}

}  // namespace

// BACnetSCFailedConnectionRequest ::= SEQUENCE {
//     timestamp [0] BACnetDateTime, peer-address [1] BACnetHostNPort, peer-vmac [2] OCTET STRING (SIZE(6)) OPTIONAL,
//     peer-uuid [3] OCTET STRING (SIZE(16)) OPTIONAL, error [4] Error, error-details [5] CharacterString OPTIONAL }
constinit const Schema BACnetSCFailedConnectionRequest::kSchema{
    .name = "BACnetSCFailedConnectionRequest",
    .datatype = Datatype::scFailedConnectionRequest,
    .validWhenReset = true,
    .fields = {
        Context<&BACnetSCFailedConnectionRequest::timestamp_>(0, "").LoggedAs("timestamp"),
        Context<&BACnetSCFailedConnectionRequest::peerAddress_>(1, "").LoggedAs("peerAddress"),
        Context<&BACnetSCFailedConnectionRequest::peerVmac_>(2, "")
            .LoggedAs("peerVmac")
            .Optional()
            .LengthWithin(kSCPeerVmacLength, kSCPeerVmacLength, "Invalid peerVmac length=[%u]"),
        Context<&BACnetSCFailedConnectionRequest::peerUuid_>(3, "")
            .LoggedAs("peerUuid")
            .Optional()
            .LengthWithin(kSCPeerUuidLength, kSCPeerUuidLength, "Invalid peerUuid length=[%u]"),
        Context<&BACnetSCFailedConnectionRequest::error_>(4, "").LoggedAs("error"),
        Context<&BACnetSCFailedConnectionRequest::errorDetails_>(5, "").LoggedAs("errorDetails").Optional(),
        Check<&BACnetSCFailedConnectionRequest::DropEmptyDetails>(),
    }};

void BACnetSCFailedConnectionRequest::Reset() {
  BACnetConstructed::Reset();
  SetTimestamp(0);
  SetPeerAddress(BACnetHostNPort(0));
  SetError(ErrorClass::services, ErrorCode::other);
}

BACnetSCFailedConnectionRequest& BACnetSCFailedConnectionRequest::operator=(
    const BACnetSCFailedConnectionRequest& other) {
  if (this == &other) return *this;
  Constructed::operator=(other);
  CopyMembers(other);
  return *this;
}

void BACnetSCFailedConnectionRequest::CopyMembers(const BACnetSCFailedConnectionRequest& other) {
  const bool isCopied = TryAllocate([&] {
    timestamp_ = other.timestamp_;
    peerAddress_ = other.peerAddress_;
    peerVmac_ = other.peerVmac_;
    peerUuid_ = other.peerUuid_;
    error_ = other.error_;
    errorDetails_ = other.errorDetails_;
  });
  // A host whose name could not be copied is left invalid by its own copy.
  if (isCopied && (peerAddress_.IsValid() || !other.peerAddress_.IsValid())) return;
  // The reset request is valid: the copy is not.
  Reset();
  MarkInvalid();
  Log().Named("QVRBACnetStack::BACnetSCFailedConnectionRequest::operator =").Error("Out of memory");
}

bool BACnetSCFailedConnectionRequest::SetTimestamp(const BACnetDateTime& timestamp) {
  if (!timestamp.IsValid()) return Log().Error("Invalid timestamp");
  timestamp_ = timestamp;
  return MarkValid();
}

bool BACnetSCFailedConnectionRequest::SetPeerAddress(const BACnetHostNPort& address) {
  peerAddress_ = address;
  // A host name that memory could not copy leaves the request invalid.
  if (address.IsValid() && !peerAddress_.IsValid()) return MarkInvalid();
  return MarkValid();
}

bool BACnetSCFailedConnectionRequest::SetError(ErrorClass errorClass, ErrorCode errorCode) {
  error_.SetError(errorClass, errorCode);
  return MarkValid();
}

bool BACnetSCFailedConnectionRequest::SetPeerVmac(Octets vmac) {
  return SetOrLeaveOut(peerVmac_, vmac, kSCPeerVmacLength, "peerVmac") && MarkValid();
}

bool BACnetSCFailedConnectionRequest::SetPeerUuid(Octets uuid) {
  return SetOrLeaveOut(peerUuid_, uuid, kSCPeerUuidLength, "peerUuid") && MarkValid();
}

bool BACnetSCFailedConnectionRequest::SetErrorDetails(std::string_view details) {
  if (details.size() > BACnetPrimitiveCharSTRING::kMaxLength) return Log().Error("Failed to set errorDetails");
  // Details that memory cannot hold leave the request as it was.
  BACnetPrimitiveCharSTRING text;
  if (!details.empty() && !text.SetValue(details)) return Log().Error("Failed to set errorDetails");
  errorDetails_ = std::move(text);
  return MarkValid();
}

bool BACnetSCFailedConnectionRequest::DropEmptyDetails(FieldReader&) {
  if (errorDetails_.GetLength() == 0) errorDetails_.Reset();
  return true;
}

}  // namespace QVRBACnetStack
