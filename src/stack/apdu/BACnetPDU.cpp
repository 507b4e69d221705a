#include "stack/apdu/BACnetPDU.h"

#include <algorithm>

#include "stack/encoding/EnumNames.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"

namespace QVRBACnetStack {

bool BACnetPDU::CheckHeader(Octets input, const Header& header, const LogSite& site) const {
  if (input.empty()) return site.Error("%s", header.emptyInput);
  if (input.size() < header.length) return site.Error("%s", header.tooShort);
  if (PduTypeOf(input.front()) != GetPDUType()) return site.Error("%s", header.wrongType);
  if (AnyBitSet(input.front(), header.reservedBits)) return site.Error("%s", header.reservedBitsSet);
  return true;
}

bool BACnetPDU::CheckEncodable(MutableOctets output, const Header& header, BACnetStackErrorContainer& error,
                               const LogSite& site) const {
  if (output.empty()) return Abort({error, site}, AbortReason::other, "Invalid parameters");
  const bool fits = output.size() >= header.length;
  if (!fits && header.roomBeforeValidity) return Abort({error, site}, header.noRoomReason, "%s", header.noRoom);
  if (!valid_) return Abort({error, site}, AbortReason::other, "%s", header.invalidObject);
  if (!fits) return Abort({error, site}, header.noRoomReason, "%s", header.noRoom);
  return true;
}

size_t BACnetPDU::AcceptPadding(Octets input, size_t consumed, BACnetStackErrorContainer& error, const LogSite& site) {
  valid_ = IsPadding(input.subspan(consumed));
  if (!valid_) return Reject({error, site}, RejectReason::invalidTag, "Invalid Tag found");
  return input.size();
}

bool BACnetPDU::IsPadding(Octets octets) {
  return std::ranges::all_of(octets, [](uint8_t octet) { return octet == 0; });
}

std::string BACnetPDU::ServiceName(ConfirmedService service) {
  return GetEnumerationName(static_cast<uint32_t>(service), NameMapOf(service));
}

}  // namespace QVRBACnetStack
