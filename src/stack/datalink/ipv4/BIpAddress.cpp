#include "stack/datalink/ipv4/BIpAddress.h"

#include "stack/encoding/text/HexText.h"

namespace QVRBACnetStack {

std::string BIpAddressText(const BIpAddress& address) {
  std::string text;
  for (const uint8_t octet : Octets(address).first(kIpv4HostLength)) text += std::to_string(octet) + '.';
  text.back() = ':';
  return text + std::to_string(PortOf(address));
}

std::string HexDigits(Octets octets) { return OctetsToHexString(octets).erase(0, std::string_view("0x").size()); }

}  // namespace QVRBACnetStack
