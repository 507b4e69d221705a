#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The octets of an IPv4 address or mask, most significant first.
using IPv4Address = std::array<uint8_t, 4>;

/// One IPv4 address of an adapter. An adapter with two addresses has two entries.
struct NetworkAdapter {
  std::string name;
  std::string description;
  IPv4Address address{};
  IPv4Address mask{};
  bool up = false;
};

enum class Loopback { leftOut, included };

/// Every adapter, in the system's order, but the loopback one unless asked for; empty when the system cannot say.
std::vector<NetworkAdapter> ListIPv4Adapters(Loopback loopback = Loopback::leftOut);

/// This computer's host name; empty when it has none.
std::string ComputerHostName();
