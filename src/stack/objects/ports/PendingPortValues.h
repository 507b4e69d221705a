#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stack/encoding/PropertyId.h"
#include "stack/types/addressing/BACnetHostNPort.h"

namespace QVRBACnetStack {

// A broadcast distribution table that was written to a BACnet/IP port.
struct PendingBroadcastDistributionTable {
  // | IPv4 address (4) | UDP port (2) | broadcast distribution mask (4) |
  static constexpr size_t kEntryLength = 10;

  std::vector<uint8_t> entries;
  std::optional<uint16_t> ownEntryIndex;  // the entry that stands for this BBMD
  std::vector<std::string> hostNames;     // none, or one for each entry: empty for an entry given by address

  size_t GetCount() const { return entries.size() / kEntryLength; }
  Octets GetIpAddress(size_t index) const { return GetEntry(index).first(4); }
  uint16_t GetUdpPort(size_t index) const { return ReadBigEndian<uint16_t>(GetEntry(index).subspan(4, 2)); }
  Octets GetMask(size_t index) const { return GetEntry(index).last(4); }
  std::string_view GetHostName(size_t index) const {
    return index < hostNames.size() ? hostNames[index] : std::string_view();
  }

 private:
  Octets GetEntry(size_t index) const { return Octets(entries).subspan(index * kEntryLength, kEntryLength); }
};

// The values that were written to a Network Port and wait for activation (clause 12.56, Changes_Pending).
struct PendingPortValues {
  using OctetString = std::vector<uint8_t>;
  using Elements = std::map<uint32_t, OctetString>;  // by array index

  std::optional<uint16_t> networkNumber;
  std::map<PropertyId, uint32_t> unsignedValues;
  std::map<PropertyId, bool> booleans;
  std::map<PropertyId, OctetString> octetStrings;
  std::map<PropertyId, float> reals;
  std::map<PropertyId, Elements> arrayElements;
  // FD_BBMD_Address, then BACnet_IP_Global_Address.
  std::map<PropertyId, BACnetHostNPort, std::greater<>> hostNPorts;
  OctetString macAddress;  // empty for none
  std::optional<bool> acceptFdRegistrations;
  std::optional<PendingBroadcastDistributionTable> broadcastDistributionTable;

  // The BACnet/IP links, by their position in the data-link layer, through which the last two were written. They
  // serve a port that has claimed no link.
  std::optional<size_t> acceptFdRegistrationsLink;
  std::optional<size_t> broadcastDistributionTableLink;

  bool IsEmpty() const {
    return !networkNumber && unsignedValues.empty() && booleans.empty() && octetStrings.empty() && reals.empty() &&
           arrayElements.empty() && hostNPorts.empty() && macAddress.empty() && !acceptFdRegistrations &&
           !broadcastDistributionTable;
  }
};

}  // namespace QVRBACnetStack
