#pragma once

#include "stack/types/addressing/BACnetHostNPort.h"

namespace QVRBACnetStack {

// One row of a BBMD's broadcast distribution table as a property value: a peer, and for IPv4 its distribution mask.
class BACnetBDTEntry : public Constructed<BACnetBDTEntry> {
 public:
  static const Schema kSchema;
  static constexpr size_t kMaskLength = 4;

  BACnetBDTEntry() = default;
  // A host name or a mask that memory cannot hold leaves the copy reset and invalid.
  BACnetBDTEntry(const BACnetBDTEntry& other) : Constructed(other) { CopyMembers(other); }
  BACnetBDTEntry& operator=(const BACnetBDTEntry& other);
  // Takes the first four octets of the address and of the mask; with fewer the entry is invalid.
  BACnetBDTEntry(Octets ipAddress, uint16_t port, Octets broadcastMask);
  // Both answer null for a refusal.
  static std::unique_ptr<BACnetBDTEntry> CreateWithBbmdAddressName(std::string_view hostName, uint16_t port,
                                                                   Octets broadcastMask);
  static std::unique_ptr<BACnetBDTEntry> CreateWithBbmdIpv6Address(Octets ipv6Address, uint16_t port);

  bool SetBbmdAddress(Octets ipAddress, uint16_t port);
  bool SetBbmdAddressName(std::string_view hostName, uint16_t port);
  bool SetBroadcastMask(Octets broadcastMask);

  // What the entry does not have is empty.
  Octets GetBbmdIpAddress() const { return GetHost().GetIpAddress(); }
  size_t GetBbmdIpAddressLength() const { return GetHost().GetIpAddressLength(); }
  bool HasBbmdHostName() const { return GetHost().IsName(); }
  std::string_view GetBbmdHostName() const { return GetHost().GetHostAddressName(); }
  size_t GetBbmdHostNameLength() const { return GetHost().GetHostAddressNameLength(); }
  CharacterSet GetBbmdHostNameEncoding() const { return GetHost().GetHostAddressNameEncoding(); }
  uint16_t GetPort() const { return bbmdAddress_.GetPort(); }
  Octets GetBroadcastMask() const { return broadcastMask_.GetValue(); }
  size_t GetBroadcastMaskLength() const { return broadcastMask_.GetLength(); }

 private:
  void CopyMembers(const BACnetBDTEntry& other);
  const BACnetHostAddress& GetHost() const { return bbmdAddress_.GetHost(); }
  bool SetPort(uint16_t port) { return bbmdAddress_.SetPort(port) && Revalidate(); }

  BACnetHostNPort bbmdAddress_;
  BACnetPrimitiveOctSTRING broadcastMask_;
};

}  // namespace QVRBACnetStack
