#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"

#include <charconv>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

BACnetBVLLBDTEntry::BACnetBVLLBDTEntry(Octets address, Octets mask) {
  if (!SetHostIpAddress(address)) Log().Error("Could not set host IP address");
  if (!SetDistributionMask(mask)) Log().Error("Could not set host broadcast mask address");
}

bool BACnetBVLLBDTEntry::SetHostIpAddress(Octets address) {
  if (address.size() < address_.size()) return Log().Error("Could not set host IP address");
  address_ = AddressFrom<BIpAddress>(address);
  return true;
}

bool BACnetBVLLBDTEntry::SetDistributionMask(Octets mask) {
  if (mask.size() < mask_.size()) return Log().Error("Could not set broadcast distribution mask");
  mask_ = AddressFrom<Ipv4Address>(mask);
  return true;
}

bool BACnetBVLLBDTEntry::SetHostName(std::string_view name, uint16_t port) {
  if (name.empty() || name.size() > kMaxHostNameLength) {
    return Log().Error("host name length=[%zu] is not 1 to %zu octets", name.size(), kMaxHostNameLength);
  }
  if (!TryAllocate([&] { hostName_ = name; })) return Log().Error("Out of memory");
  hostPort_ = port;
  return true;
}

bool BACnetBVLLBDTEntry::IsSameEntry(const BACnetBVLLBDTEntry& other) const {
  if (address_ != other.address_ || mask_ != other.mask_) return false;
  return (IsResolved() && other.IsResolved()) || (hostName_ == other.hostName_ && hostPort_ == other.hostPort_);
}

BIpAddress BACnetBVLLBDTEntry::CalculateBBMDAddress() const {
  return MakeBIpAddress(GetSubnet().GetBroadcastAddress(), PortOf(address_));
}

std::optional<Ipv4Address> BACnetBVLLBDTEntry::ParseIpv4Address(std::string_view text) {
  constexpr size_t kMaxDigits = 3;
  Ipv4Address address{};
  for (uint8_t& octet : address) {
    const bool isLast = &octet == &address.back();
    const size_t digits = isLast ? text.size() : text.find('.');
    if (digits > kMaxDigits) return std::nullopt;
    const char* end = text.data() + digits;
    if (std::from_chars(text.data(), end, octet) != std::from_chars_result{end, std::errc{}}) return std::nullopt;
    if (!isLast) text.remove_prefix(digits + 1);
  }
  return address;
}

size_t BACnetBVLLBDTEntry::Decode(Octets input, BACnetStackErrorContainer& /*error*/) {
  OctetReader reader(input);
  if (!reader.Has(kEncodedLength)) return Log().Error("Not enough bytes to decode BDT Entry message");
  SetHostIpAddress(reader.Read(address_.size()));
  SetDistributionMask(reader.Read(mask_.size()));
  return kEncodedLength;
}

size_t BACnetBVLLBDTEntry::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  OctetWriter writer(output);
  if (!writer.Has(kEncodedLength)) {
    return Abort(error, AbortReason::segmentationNotSupported, "Not enough bytes to encode BDT Entry message");
  }
  writer.Write(address_);
  writer.Write(mask_);
  return kEncodedLength;
}

std::string BACnetBVLLBDTEntry::GetTypeName() const {
  std::string name;
  TryAllocate([&] { name = "BACnetBVLLBDTEntry"; });
  return name;
}

// False when memory runs out.
bool BACnetBVLLBDTEntry::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["bbmdaddress"] = BIpAddressText(address_);
    added["broadcastdistributionmask"] = HexDigits(mask_);
    if (HasHostName()) {
      added["hostname"] = std::string(hostName_);
      added["resolved"] = IsResolved() ? "true" : "false";
    }
    return true;
  });
}

}  // namespace QVRBACnetStack
