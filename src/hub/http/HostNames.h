#pragma once

// What a Host header may say. A web site can point its own name at this hub (DNS rebinding), but its pages then
// arrive under that name.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HostLookup.h"

namespace CertPortal {

struct HostName {
  std::string name;  // in lower case, without brackets and port
  bool bracketed = false;
};

// Reads "name", "name:port", "[address]" or "[address]:port".
std::optional<HostName> ParseHost(std::string_view host);

// "localhost", "[::1]" or an address in 127.0.0.0/8, with or without a port.
bool IsLoopbackHost(std::string_view host);

// Lets in IP literals, "localhost" and the hub's own names.
class HostCheck {
 public:
  void SetAllowedHosts(const std::vector<std::string>& names);
  /// Adds the name that the lookup finds, once it has found it: the start does not wait for a name server.
  void AllowNameWhenFound(std::unique_ptr<HostLookup> lookup) { pendingName_ = std::move(lookup); }
  bool IsAllowedHost(std::string_view host);

 private:
  void AddName(const std::string& name);

  std::vector<std::string> allowedHosts_;
  std::unique_ptr<HostLookup> pendingName_;
};

}  // namespace CertPortal
