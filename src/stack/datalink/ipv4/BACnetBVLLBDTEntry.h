#pragma once

#include <optional>
#include <string_view>

#include "stack/datalink/ipv4/BIpAddress.h"
#include "stack/encoding/ICodable.h"
#include "stack/encoding/IRenderable.h"

namespace QVRBACnetStack {

// One BBMD in a Broadcast Distribution Table (Annex J.4.3.2):
//
//   | B/IP address (6) | broadcast distribution mask (4) |
//
// It may also be known by a host name, which never goes on the wire.
class BACnetBVLLBDTEntry final : public ICodable, public IRenderable {
 public:
  static constexpr size_t kEncodedLength = 10;
  static constexpr size_t kMaxHostNameLength = 255;

  BACnetBVLLBDTEntry() = default;
  // What is too short stays zero.
  BACnetBVLLBDTEntry(Octets address, Octets mask);

  const BIpAddress& GetHostIpAddress() const { return address_; }
  bool SetHostIpAddress(Octets address);
  const Ipv4Address& GetDistributionMask() const { return mask_; }
  bool SetDistributionMask(Octets mask);

  bool SetHostName(std::string_view name, uint16_t port);
  bool HasHostName() const { return !hostName_.empty(); }
  std::string_view GetHostName() const { return hostName_; }
  uint16_t GetHostPort() const { return hostPort_; }
  // False for a name whose address is not known. Nothing is sent to such an entry, and no sender matches it.
  bool IsResolved() const { return !HasHostName() || address_ != BIpAddress{}; }
  // The same BBMD, by its address or else by its name, with the same mask.
  bool IsSameEntry(const BACnetBVLLBDTEntry& other) const;

  Ipv4Subnet GetSubnet() const { return {HostOf(address_), HostOf(mask_)}; }
  // Where its copy of a broadcast goes: with a mask of all ones to the BBMD itself, which broadcasts it again; with a
  // subnet mask to the directed broadcast address of its subnet (Annex J.4.5).
  BIpAddress CalculateBBMDAddress() const;

  // Four numbers of up to three decimal digits, with dots between them.
  static std::optional<Ipv4Address> ParseIpv4Address(std::string_view text);

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  // Empty when memory runs out.
  std::string GetTypeName() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  BIpAddress address_{};
  Ipv4Address mask_{};
  std::string hostName_;
  uint16_t hostPort_ = 0;
};

}  // namespace QVRBACnetStack
