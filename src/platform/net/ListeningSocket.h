#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Descriptor.h"

/// The far end of a TCP connection. An IPv4 peer has its dotted address however it arrived; "?" and 0 are unknown.
struct PeerAddress {
  std::string host = "?";
  uint16_t port = 0;
};

PeerAddress PeerAddressOf(int socket);

/// Why a port could not be listened on, for the operator: "port 4443 is already in use by another program".
std::string ListenErrorText(int error, const std::string& host, uint16_t port);

/// What to do about a port that this program may not listen on, named by the setting that chose it ("sc-port"): for
/// one below 1024, the capability that it needs and how to give it. Empty for other errors.
std::string ListenPermissionFix(int error, uint16_t port, const std::string& setting);

/// A non-blocking TCP server socket. libwebsockets' own binds every interface, or none, when asked for some addresses.
class ListeningSocket {
 public:
  struct Arrival {
    Descriptor socket;
    PeerAddress peer;
  };

  /// Listens on one address or host name, or for an empty `host` on every IPv4 and IPv6 interface. Null on failure,
  /// with the errno in `error`.
  static std::unique_ptr<ListeningSocket> Open(const std::string& host, uint16_t port, int* error = nullptr);

  /// The next waiting connection, non-blocking and with Nagle's delay off.
  std::optional<Arrival> Accept();

  int Handle() const { return socket_.Get(); }

 private:
  explicit ListeningSocket(Descriptor socket);
  void TurnAwayOne();

  Descriptor socket_;
  Descriptor spare_;
};
