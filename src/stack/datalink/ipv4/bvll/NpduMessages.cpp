#include "stack/datalink/ipv4/bvll/NpduMessages.h"

#include "stack/datalink/ipv4/bvll/BvllFormat.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

bool BvllNpduMessage::IsOriginal() const {
  return GetFunction() == BvllFunction::originalUnicastNpdu || GetFunction() == BvllFunction::originalBroadcastNpdu;
}

Octets BvllNpduMessage::GetNPDUPtr() const {
  if (!npdu_.empty()) return npdu_;
  if (IsOriginal()) {
    Log().InClass(typeid(*this)).Notice("NPDU not set");
  } else {
    Log().InClass(typeid(*this)).Error("NPDU not set");
  }
  return {};
}

bool BvllNpduMessage::SetNPDU(Octets npdu) {
  std::vector<uint8_t> copy;
  if (!TryAllocate([&] { copy.assign(npdu.begin(), npdu.end()); }))
    return Log().InClass(typeid(*this)).Error("Out of memory");
  if (!SetNPDULength(copy.size())) return false;
  npdu_ = std::move(copy);
  return true;
}

// The body's lines are those of the message's Decode and Encode.
bool BvllNpduMessage::DecodeBody(OctetReader& reader, BACnetStackErrorContainer& /*error*/) {
  if (GetLength() < GetFixedLength()) {
    return Log()
        .InClass(typeid(*this), "Decode")
        .Error("BVLC Length is shorter than the Forwarded-NPDU header. declaredLength=[%u]", GetLength());
  }
  // The reader stays at the NPDU, from where the packet goes on.
  return SetNPDU(reader.GetRest().first(GetNPDULength()));
}

bool BvllNpduMessage::EncodeBody(OctetWriter& writer, BACnetStackErrorContainer& error) const {
  if (writer.Has(npdu_.size())) {
    writer.Write(npdu_);
    return true;
  }
  for (const char* line : GetFormat().noRoomForBody) {
    if (line) Log().InClass(typeid(*this), "Encode").Error("%s", line);
  }
  return Abort(error, AbortReason::other);
}

bool BvllNpduMessage::GetAttributes(RenderAttributes& attributes) const {
  const Octets shown = Octets(npdu_).first(std::min(npdu_.size(), GetNPDULength()));
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added[IsOriginal() ? "npdu" : "originatingnpdu"] = HexDigits(shown);
    return BACnetBVLLBase::GetAttributes(added);
  });
}

// Forwarded-NPDU

bool BACnetForwardedNPDU::SetIpAddress(Octets address) {
  if (address.size() < address_.size()) return Log().Error("Failed to set originating IP Address");
  address_ = AddressFrom<BIpAddress>(address);
  return true;
}

void BACnetForwardedNPDU::ReadFields(OctetReader& reader) { SetIpAddress(reader.Read(address_.size())); }

void BACnetForwardedNPDU::WriteFields(OctetWriter& writer) const { writer.Write(address_); }

bool BACnetForwardedNPDU::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["originatingipaddress"] = BIpAddressText(address_);
    return BvllNpduMessage::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
