#pragma once

#include <span>
#include <string>

#include "platform/NetworkAdapters.h"

/// "192.168.1.20"
std::string FormatIPv4Address(const IPv4Address& address);

/// "eth0 192.168.1.20/255.255.255.0"
std::string FormatAdapterLine(const NetworkAdapter& adapter);

/// Finds the one adapter that has `text` as its address, name or description. Otherwise `error` lists the choices.
bool SelectAdapter(std::span<const NetworkAdapter> adapters, const std::string& text, NetworkAdapter& chosen,
                   std::string& error);

namespace QVRExampleHelper {

/// The first address by which another computer could reach this one.
bool GetLocalIPv4Address(IPv4Address& address, IPv4Address& mask,
                         std::span<const NetworkAdapter> adapters = ListIPv4Adapters());

}  // namespace QVRExampleHelper
