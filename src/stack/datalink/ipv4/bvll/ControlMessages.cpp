#include "stack/datalink/ipv4/bvll/ControlMessages.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

struct Nak {
  BvllFunction request;
  BvlcResultCode code;
  const char* name;
};

constexpr Nak kNaks[] = {
    {BvllFunction::writeBroadcastDistributionTable, BvlcResultCode::writeBroadcastDistributionTableNak,
     "WriteBroadcastDistributionTableNak"},
    {BvllFunction::readBroadcastDistributionTable, BvlcResultCode::readBroadcastDistributionTableNak,
     "ReadBroadcastDistributionTableNak"},
    {BvllFunction::registerForeignDevice, BvlcResultCode::registerForeignDeviceNak, "RegisterForeignDeviceNak"},
    {BvllFunction::readForeignDeviceTable, BvlcResultCode::readForeignDeviceTableNak, "ReadForeignDeviceTableNak"},
    {BvllFunction::deleteForeignDeviceTableEntry, BvlcResultCode::deleteForeignDeviceTableEntryNak,
     "DeleteForeignDeviceTableEntryNak"},
    {BvllFunction::distributeBroadcastToNetwork, BvlcResultCode::distributeBroadcastToNetworkNak,
     "DistributeBroadcastToNetworkNak"},
};

}  // namespace

const char* GetResultCodeName(BvlcResultCode code) {
  if (code == BvlcResultCode::success) return "Success";
  const Nak* nak = std::ranges::find(kNaks, code, &Nak::code);
  return nak == std::end(kNaks) ? "Unknown" : nak->name;
}

std::optional<BvlcResultCode> GetNakOf(BvllFunction function) {
  const Nak* nak = std::ranges::find(kNaks, function, &Nak::request);
  if (nak == std::end(kNaks)) return std::nullopt;
  return nak->code;
}

// BVLC-Result

void BACnetBVLCResult::ReadFields(OctetReader& reader) { code_ = BvlcResultCode{reader.ReadUInt16()}; }

void BACnetBVLCResult::WriteFields(OctetWriter& writer) const { writer.WriteUInt16(static_cast<uint16_t>(code_)); }

bool BACnetBVLCResult::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["resultcode"] = std::to_string(static_cast<unsigned>(code_));
    return BACnetBVLLBase::GetAttributes(added);
  });
}

// Register-Foreign-Device

void BACnetRegisterForeignDevice::ReadFields(OctetReader& reader) { timeToLive_ = reader.ReadUInt16(); }

void BACnetRegisterForeignDevice::WriteFields(OctetWriter& writer) const { writer.WriteUInt16(timeToLive_); }

bool BACnetRegisterForeignDevice::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["timetolive"] = std::to_string(timeToLive_);
    return BACnetBVLLBase::GetAttributes(added);
  });
}

// Delete-Foreign-Device-Table-Entry

void BACnetDeleteForeignDeviceTableEntry::ReadFields(OctetReader& reader) {
  address_ = AddressFrom<BIpAddress>(reader.Read(address_.size()));
}

void BACnetDeleteForeignDeviceTableEntry::WriteFields(OctetWriter& writer) const { writer.Write(address_); }

bool BACnetDeleteForeignDeviceTableEntry::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["ipaddress"] = BIpAddressText(address_);
    return BACnetBVLLBase::GetAttributes(added);
  });
}

}  // namespace QVRBACnetStack
