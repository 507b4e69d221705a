/*
 * Picks one network adapter from a list, either by a text that gives its address, name or
 * description or as the first with a usable address, and formats adapters for messages. In
 * `SelectAdapter` an address decides at once, while names are gathered to the end so that an
 * ambiguous one can be refused. On failure neither search touches its results.
 */
#include "common/AdapterChoice.h"

#include "common/Text.h"

namespace {

constexpr uint8_t kLoopbackNetwork = 127;

bool IsCalled(const NetworkAdapter& adapter, const std::string& text) {
  const std::string wanted = ToLower(text);
  // The emptiness test keeps an empty `text` from matching each adapter that has no description.
  return ToLower(adapter.name) == wanted || (!adapter.description.empty() && ToLower(adapter.description) == wanted);
}

std::string AdapterListText(std::span<const NetworkAdapter> adapters) {
  if (adapters.empty()) return "\n    (none)";
  std::string list;
  for (const NetworkAdapter& adapter : adapters) {
    list += "\n    " + FormatAdapterLine(adapter) + (adapter.up ? "" : " (down)");
  }
  return list;
}

}  // namespace

std::string FormatIPv4Address(const IPv4Address& address) {
  return Format("%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
}

std::string FormatAdapterLine(const NetworkAdapter& adapter) {
  return adapter.name + " " + FormatIPv4Address(adapter.address) + "/" + FormatIPv4Address(adapter.mask);
}

bool SelectAdapter(std::span<const NetworkAdapter> adapters, const std::string& text, NetworkAdapter& chosen,
                   std::string& error) {
  std::vector<NetworkAdapter> named;
  for (const NetworkAdapter& adapter : adapters) {
    if (FormatIPv4Address(adapter.address) == text) {
      chosen = adapter;
      return true;
    }
    // Kept, not chosen yet: a later entry may have `text` as its address, or may share this name
    // with another address.
    if (IsCalled(adapter, text)) named.push_back(adapter);
  }
  if (named.size() == 1) {
    chosen = named.front();
    return true;
  }

  error = named.empty() ? Format("no network adapter on this computer has the address or name \"%s\"", text.c_str())
                        : Format("\"%s\" has more than one IPv4 address; give the address instead", text.c_str());
  error += ". This computer's IPv4 adapters:" + AdapterListText(adapters);
  return false;
}

bool QVRExampleHelper::GetLocalIPv4Address(IPv4Address& address, IPv4Address& mask,
                                           std::span<const NetworkAdapter> adapters) {
  for (const NetworkAdapter& adapter : adapters) {
    if (adapter.address == IPv4Address{} || adapter.address[0] == kLoopbackNetwork) continue;
    address = adapter.address;
    mask = adapter.mask;
    return true;
  }
  return false;
}
