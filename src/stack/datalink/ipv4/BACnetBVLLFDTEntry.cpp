#include "stack/datalink/ipv4/BACnetBVLLFDTEntry.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

uint16_t Capped(int64_t seconds) { return static_cast<uint16_t>(std::min<int64_t>(seconds, UINT16_MAX)); }

}  // namespace

BACnetBVLLFDTEntry::BACnetBVLLFDTEntry(Octets address, uint16_t timeToLive, int64_t registrationTime)
    : registrationTime_(registrationTime) {
  SetTimeToLive(timeToLive);
  if (address.size() < address_.size()) {
    Log().Error("Could not set IP address");
    return;
  }
  address_ = AddressFrom<BIpAddress>(address);
}

void BACnetBVLLFDTEntry::SetTimeToLive(uint16_t timeToLive) {
  timeToLive_ = timeToLive;
  remainingTime_ = Capped(timeToLive + kGracePeriod);
}

uint16_t BACnetBVLLFDTEntry::UpdateRemainingTime(int64_t now) {
  if (now == 0) return remainingTime_;
  registrationTime_ = std::min(registrationTime_, now);  // the clock may have gone back
  const int64_t remaining = timeToLive_ + kGracePeriod - (now - registrationTime_);
  if (remaining < 0) return 0;
  return remainingTime_ = Capped(remaining);
}

size_t BACnetBVLLFDTEntry::Decode(Octets input, BACnetStackErrorContainer& /*error*/) {
  OctetReader reader(input);
  if (!reader.Has(kEncodedLength)) return 0;
  address_ = AddressFrom<BIpAddress>(reader.Read(address_.size()));
  timeToLive_ = reader.ReadUInt16();
  remainingTime_ = reader.ReadUInt16();
  return kEncodedLength;
}

size_t BACnetBVLLFDTEntry::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  OctetWriter writer(output);
  if (!writer.Has(kEncodedLength)) {
    return Abort(error, AbortReason::segmentationNotSupported, "Not enough bytes to encode FDT Entry");
  }
  writer.Write(address_);
  writer.WriteUInt16(timeToLive_);
  writer.WriteUInt16(remainingTime_);
  return kEncodedLength;
}

std::string BACnetBVLLFDTEntry::GetTypeName() const {
  std::string name;
  TryAllocate([&] { name = "BACnetBVLLFDTEntry"; });
  return name;
}

// False when memory runs out.
bool BACnetBVLLFDTEntry::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["bacnetipaddress"] = BIpAddressText(address_);
    added["timetolive"] = std::to_string(timeToLive_);
    added["remainingtimetolive"] = std::to_string(remainingTime_);
    return true;
  });
}

}  // namespace QVRBACnetStack
