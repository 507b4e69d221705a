#pragma once

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

inline constexpr DataLinkType kDataLinkTypes[] = {DataLinkType::ipv4, DataLinkType::mstp, DataLinkType::sc,
                                                  DataLinkType::ipv6};

// What the log calls one kind of data link.
struct DataLinkNames {
  const char* standard;
  const char* packet;
  const char* brief;
  const char* limit;  // of its instances
};

constexpr DataLinkNames NamesOf(DataLinkType type) {
  constexpr DataLinkNames kNames[] = {
      {"BACnet/IP", "BACnetIPv4", "IPv4", "STACK_OPTION_MAX_DATA_LINK_INSTANCES_IPV4"},
      {"BACnet MS/TP", "BACnetMSTP", "MS/TP", "STACK_OPTION_MAX_DATA_LINK_INSTANCES_MSTP"},
      {"BACnet/SC", "BACnetSC", "SC", "STACK_OPTION_MAX_DATA_LINK_INSTANCES_SC"},
      {"BACnet/IPv6", "BACnetIPv6", "IPv6", ""},
  };
  return kNames[static_cast<size_t>(type)];
}

}  // namespace QVRBACnetStack
