#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Looks a host name up on a thread of its own. The C library's resolver waits for its name servers, for many seconds
/// when one does not answer, and the main loop, which relays for every device, must never wait with it.
class HostLookup {
 public:
  struct Answer {
    /// The addresses as numeric text (IPv6 without brackets) in the resolver's order, or the one name; none on failure.
    std::vector<std::string> found;
    std::string error;  ///< Why nothing was found.
  };

  /// Starts looking up the TCP addresses of `host`.
  static std::unique_ptr<HostLookup> Start(const std::string& host, uint16_t port);

  /// Starts looking up the fully qualified name of `host`.
  static std::unique_ptr<HostLookup> StartCanonicalName(const std::string& host);

  /// Whether `host` is an IPv4 or IPv6 address already, which needs no lookup.
  static bool IsNumericAddress(const std::string& host);

  /// Lookups whose thread is still waiting for the resolver. Such a thread cannot be stopped, only left behind.
  static size_t Unfinished();

  /// The answer once it has come; none while the lookup goes on.
  std::optional<Answer> TakeAnswer();

  struct State;

 private:
  explicit HostLookup(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static std::unique_ptr<HostLookup> Run(std::function<Answer()> work);

  std::shared_ptr<State> state_;
};
