#include "stack/network/BACnetPacket.h"

#include "stack/apdu/Pdus.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetPacket> BACnetPacket::Clone() const {
  auto clone = TryMake<BACnetPacket>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetPacket");
  clone->CopyMessageFrom(*this);
  return clone;
}

void BACnetPacket::CopyMessageFrom(const BACnetPacket& other) {
  npdu_ = other.npdu_;
  state_.apduOffset = other.state_.apduOffset;
  // An NPDU whose network-layer message could not be copied is left invalid, and so is the copy.
  const bool isHeaderCopied = npdu_.IsValid() || !other.npdu_.IsValid();
  const bool copied = !other.apdu_ || InsertAPDUAndTakeOwnership(other.apdu_->Clone());
  state_.valid = other.state_.valid && isHeaderCopied && copied;
}

void BACnetPacket::Reset() {
  state_ = {};
  npdu_.Reset();
  apdu_.reset();
}

void BACnetPacket::SetNPDU(const BACnetNPDU& npdu) {
  npdu_ = npdu;
  // Not where the header lost its network-layer message, which would go out as a bare header.
  state_.valid = npdu_.IsValid() || !npdu.IsValid();
}

BACnetConfirmedRequestPDU* BACnetPacket::GetConfirmedRequestPDU() { return GetAPDUAs<BACnetConfirmedRequestPDU>(); }

std::optional<uint8_t> BACnetPacket::GetConfirmedRequestInvokeId() const {
  if (!IsConfirmedRequest()) return std::nullopt;
  return apdu_->GetInvokeId();
}

bool BACnetPacket::IsDiscardedUnconfirmedRequest() const {
  const auto* request = GetAPDUAs<BACnetUnconfirmedRequestPDU>();
  return request && request->IsDiscarded();
}

bool BACnetPacket::InsertAPDUAndTakeOwnership(std::unique_ptr<BACnetPDU> apdu) {
  if (!apdu) return Log().Error("APDU does not exist");
  apdu_ = std::move(apdu);
  state_.valid = apdu_->IsValid();
  return true;
}

std::unique_ptr<BACnetPDU> BACnetPacket::ReleaseAPDU() {
  state_.valid = false;
  return std::move(apdu_);
}

bool BACnetPacket::SetRelayedApdu(Octets apdu) {
  if (apdu.empty()) return false;
  state_.relayedApdu = apdu;
  return true;
}

bool BACnetPacket::IsForbiddenWhenInitiationDisabled() const {
  if (!apdu_) return !npdu_.IsNetworkLayerMessage();
  if (const auto* request = GetAPDUAs<BACnetConfirmedRequestPDU>()) {
    return request->GetServiceChoice() != ConfirmedService::confirmedAuditNotification;
  }
  if (const auto* request = GetAPDUAs<BACnetUnconfirmedRequestPDU>()) {
    const UnconfirmedService service = request->GetServiceChoice();
    if (service == UnconfirmedService::iAm || service == UnconfirmedService::iHave) return !state_.response;
    return service != UnconfirmedService::unconfirmedAuditNotification;
  }
  return false;
}

bool BACnetPacket::IsForbiddenWhileUnconfigured() const {
  if (!apdu_) return !npdu_.IsNetworkLayerMessage();
  const auto* request = GetAPDUAs<BACnetUnconfirmedRequestPDU>();
  return !request || request->GetServiceChoice() != UnconfirmedService::whoAmI;
}

// Decoding

size_t BACnetPacket::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters ");
  const size_t npduLength = npdu_.Decode(input, error);
  if (npduLength == 0) return Log().Error("Unable to decode the NPDU");
  if (npdu_.IsNetworkLayerMessage()) {
    state_.valid = true;
    return npduLength;
  }

  state_.apduOffset = npduLength;
  const Octets apdu = input.subspan(npduLength);
  if (apdu.empty()) return Reject(error, RejectReason::other, "Truncated PDU - no APDU bytes after the NPDU");
  const size_t apduLength = DecodeAPDU(apdu, nullptr, error);
  return apduLength == 0 ? 0 : npduLength + apduLength;
}

size_t BACnetPacket::DecodeNPDU(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) return Log().Error("Invalid parameters ");
  const size_t length = npdu_.Decode(input, error);
  if (length == 0) return Log().Error("Unable to decode the NPDU");
  return length;
}

size_t BACnetPacket::DecodeAPDUUsingSupportedServices(Octets input, const SupportedServices& services,
                                                      BACnetStackErrorContainer& error) {
  if (input.empty()) return Log().Error("Invalid parameters ");
  return DecodeAPDU(input, &services, error);
}

size_t BACnetPacket::DecodeAPDU(Octets input, const SupportedServices* services, BACnetStackErrorContainer& error,
                                const LogSite& site) {
  apdu_ = BACnetPDU::BACnetPDUFactory(PduTypeOf(input.front()));
  if (!apdu_) return site.Error("Invalid PDU Type");
  const size_t length =
      services ? apdu_->DecodeUsingSupportedServices(input, *services, error) : apdu_->Decode(input, error);
  if (length != 0) {
    state_.valid = true;
  } else if (!error.IsSet() && !IsDiscardedUnconfirmedRequest()) {
    site.Error("Unable to decode the APDU");
  }
  return length;
}

// Encoding

size_t BACnetPacket::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "Invalid parameters");
  if (!state_.valid) return Abort(error, AbortReason::other, "Invalid packet object");
  const size_t npduLength = npdu_.Encode(output, error);
  if (npduLength == 0) return Log().Error("Error occurred while encoding the NPDU");
  if (npdu_.IsNetworkLayerMessage()) return npduLength;
  const size_t apduLength = EncodeAPDU(output.subspan(npduLength), error);
  return apduLength == 0 ? 0 : npduLength + apduLength;
}

// A step of Encode, whose name its lines take.
size_t BACnetPacket::EncodeAPDU(MutableOctets output, BACnetStackErrorContainer& error) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetPacket::Encode">;
  if (const Octets relayed = state_.relayedApdu; !relayed.empty()) {
    OctetWriter writer(output);
    if (!writer.Has(relayed.size())) {
      return Abort({error, Here()}, AbortReason::bufferOverflow,
                   "Not enough room to relay a forwarded APDU of [%zu] octets", relayed.size());
    }
    writer.Write(relayed);
    return relayed.size();
  }
  if (!apdu_) {
    Here().Notice("APDU is NULL");
    return 0;
  }

  const MutableOctets room = output.first(std::min<size_t>(output.size(), state_.maxApduLength));
  if (const size_t length = apdu_->Encode(room, error)) return length;
  if (apdu_->GetPDUType() == PduType::complexAck && error.IsSet() && error.GetKind() == OutcomeKind::abort) {
    const BACnetAbortPDU abort(error.GetAbortReason(), /*server=*/true, apdu_->GetInvokeId());
    if (const size_t length = abort.Encode(room, error)) return length;
  }
  return Here().Error("PANIC - should not get here when encoding an apdu to send");
}

// Rendering

bool BACnetPacket::GetElements(RenderElementList& elements) const {
  if (!npdu_.IsValid()) return false;
  if (!elements.AddElement(npdu_, "")) return false;
  return npdu_.IsNetworkLayerMessage() || !apdu_ || !apdu_->IsValid() || elements.AddElement(*apdu_, "");
}

bool BACnetPacket::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    static constexpr const char* kNames[] = {"IP", "MSTP", "SC", "IPv6"};
    added["networkType"] = kNames[static_cast<size_t>(GetDataLinkType())];
    return true;
  });
}

}  // namespace QVRBACnetStack
