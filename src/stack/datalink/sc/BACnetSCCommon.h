#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

inline constexpr size_t kScUuidLength = 16;
inline constexpr unsigned BACNET_SC_MAX_URI_LENGTH = 255;

// A WebSocket URI held without the heap, for a step that lets go of the record that holds the URI and must still name
// the connection, also when memory has run out. A URI that a record holds is never longer than the limit.
class SCUriCopy {
 public:
  explicit SCUriCopy(std::string_view uri) : length_(std::min<size_t>(uri.size(), BACNET_SC_MAX_URI_LENGTH)) {
    std::copy_n(uri.begin(), length_, text_.begin());
  }
  operator std::string_view() const { return {text_.data(), length_}; }

 private:
  std::array<char, BACNET_SC_MAX_URI_LENGTH> text_;
  size_t length_;
};

// A node's address on a BACnet/SC network, and its identity for life (Annex AB.1.5). Both are in wire order.
using BACnetSCVmac = std::array<uint8_t, kScVmacLength>;
using BACnetSCUuid = std::array<uint8_t, kScUuidLength>;

inline constexpr BACnetSCVmac kBroadcastVmac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The octets as a VMAC or a UUID; nothing unless they have just that length.
template <class Identity>
constexpr std::optional<Identity> IdentityFrom(Octets octets) {
  Identity identity{};
  if (octets.size() != identity.size()) return std::nullopt;
  std::copy_n(octets.begin(), identity.size(), identity.begin());
  return identity;
}

// What the host reports of a WebSocket.
enum class BACnetSCWebsocketStatus : uint8_t { idle, connecting, connected, closed, closedWithError };

// Allowances for peers that predate the Hello option.
enum class SCCompatibility : uint8_t { acceptHubWithoutHello = 1, acceptDeviceWithoutHello = 2, sendWithoutHello = 4 };

// The longest messages that a node accepts. 0 is unknown, and limits nothing.
struct SCMaximumLengths {
  uint16_t bvlc = 0;
  uint16_t npdu = 0;
};

// What a node says of itself in its Connect-Request or Connect-Accept.
struct SCNodeDescription {
  BACnetSCVmac vmac{};
  BACnetSCUuid uuid{};
  SCMaximumLengths maximums = {};
  uint8_t helloCapabilities = 0;
};

namespace BACnetSCCommon {

// A Random-48 VMAC (Annex H.7.3). The UUID is stirred into the generator, so that nodes which start alike differ.
BACnetSCVmac GenerateRandomVMAC(const BACnetSCUuid* uuid = nullptr);
void SetRandom48Bits(BACnetSCVmac& vmac);
constexpr bool IsReservedVmac(const BACnetSCVmac& vmac) { return vmac == BACnetSCVmac{} || vmac == kBroadcastVmac; }
bool IsBroadcastVmac(Octets vmac);
// In either case.
bool HasWssScheme(std::string_view uri);
// "0123456789AB"
std::string VMACToString(const BACnetSCVmac& vmac);
std::string UuidToString(const BACnetSCUuid& uuid);

}  // namespace BACnetSCCommon

}  // namespace QVRBACnetStack
