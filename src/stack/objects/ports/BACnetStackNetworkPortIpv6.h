#pragma once

#include <array>

#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/types/tables/BACnetVMACEntry.h"

namespace QVRBACnetStack {

// A BACnet/IPv6 port. It holds its BBMD and foreign-device configuration itself, as in force and as written.
class BACnetStackNetworkPortIpv6 final : public BACnetStackNetworkPortBase {
 public:
  // A B/IPv6 address: | IPv6 address (16) | UDP port (2) |
  using Address = std::array<uint8_t, 18>;
  static Address MakeAddress(Octets ipv6Address, uint16_t udpPort);
  static Octets IpAddressOf(const Address& address) { return Octets(address).first(BACnetHostAddress::kIpv6Length); }
  static uint16_t UdpPortOf(const Address& address) { return ReadBigEndian<uint16_t>(Octets(address).last(2)); }
  static bool IsMulticast(Octets ipv6Address) { return ipv6Address.front() == 0xFF; }

  struct BbmdConfiguration {
    static constexpr size_t kMaxTableEntries = 16;

    IPMode mode = IPMode::normal;
    std::vector<Address> broadcastDistributionTable;
    bool acceptFdRegistrations = true;
    std::optional<Address> fdBbmdAddress;
    uint16_t fdSubscriptionLifetime = 0;  // seconds
  };

  explicit BACnetStackNetworkPortIpv6(const NetworkPortParameters& parameters)
      : BACnetStackNetworkPortBase(NetworkType::ipv6, parameters) {}

  PropertyResult GetNetworkPortProperty(const PropertyRead& read) const override;

  // The first edit starts from a copy of the active configuration: null when memory runs out for it.
  BbmdConfiguration* EditPendingBbmdConfiguration();
  bool HasPendingBbmdConfiguration() const { return pendingBbmd_.has_value(); }
  // The pending one while there is one.
  const BbmdConfiguration& GetBbmdConfiguration() const { return pendingBbmd_ ? *pendingBbmd_ : activeBbmd_; }
  const BbmdConfiguration& GetActiveBbmdConfiguration() const { return activeBbmd_; }
  // False when none is pending.
  bool ActivatePendingBbmdConfiguration();
  void SetActiveBbmdBroadcastDistributionTable(std::vector<Address> table);
  // The mode in force.
  IPMode GetBacnetIpv6Mode() const { return activeBbmd_.mode; }

  // Takes only a whole B/IPv6 address.
  bool SetBacnetIpv6MulticastAddress(Octets address);
  const Address& GetBacnetIpv6MulticastAddress() const { return multicastAddress_; }
  bool IsMulticastAddressSet() const { return multicastAddressSet_; }

  // Each span holds `count` addresses of one length, one after the other. A refusal keeps the earlier table.
  bool SetVirtualMacAddressTable(Octets vmacs, Octets nativeAddresses, size_t count);

 private:
  bool HasOwnPendingChanges() const override { return HasPendingBbmdConfiguration(); }
  void DiscardOwnPendingChanges() override { pendingBbmd_.reset(); }

  // [FF02::BAC0]:47808
  Address multicastAddress_{0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0xC0, 0xBA, 0xC0};
  bool multicastAddressSet_ = false;
  std::vector<BACnetVMACEntry> virtualMacAddressTable_;
  BbmdConfiguration activeBbmd_;
  std::optional<BbmdConfiguration> pendingBbmd_;
};

}  // namespace QVRBACnetStack
