/*
 * Opens a non-blocking TCP listener, accepts connections from it with the peer's address as text,
 * and words the errors of a failed opening for the user. `Open` tries one address family and turns
 * to the other only when the first is not available. Beside the listener an unused spare
 * descriptor is held, which `Accept` gives up for a moment when descriptors run out, so that a
 * waiting connection can be taken and closed.
 */
#include "platform/net/ListeningSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/Process.h"

namespace {

constexpr uint16_t kFirstUnprivilegedPort = 1024;

// The result is ignored: a socket on which an option cannot be set is used without it.
void SetOption(int socket, int level, int option, int value) {
  setsockopt(socket, level, option, &value, sizeof value);
}

// An IPv4 client of an IPv6 socket appears as a mapped address, whose last 4 of 16 octets are the
// IPv4 address. It is written as plain IPv4, so one client reads the same whichever socket took
// it. Other families give an empty address.
PeerAddress Describe(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN];
  if (address.ss_family == AF_INET) {
    const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
    return {inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text), ntohs(ipv4.sin_port)};
  }
  if (address.ss_family != AF_INET6) return {};

  const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
  constexpr size_t kMappedPrefixLength = 12;  // ::ffff:
  const char* host = IN6_IS_ADDR_V4MAPPED(&ipv6.sin6_addr)
                         ? inet_ntop(AF_INET, ipv6.sin6_addr.s6_addr + kMappedPrefixLength, text, sizeof text)
                         : inet_ntop(AF_INET6, &ipv6.sin6_addr, text, sizeof text);
  return {host, ntohs(ipv6.sin6_port)};
}

// Listens on the host's first address of a family. On failure `error` is the errno, EAFNOSUPPORT when the other
// family is worth a try.
Descriptor Listen(const char* host, uint16_t port, int family, int& error) {
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0) {
    // The name has no address in this family, which says nothing about the other, so the caller is
    // told to try that.
    error = EAFNOSUPPORT;
    return {};
  }
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> address(found, freeaddrinfo);

  // Non-blocking, so that accepting when no connection waits returns at once and does not hold up
  // the loop.
  Descriptor listener(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (listener) {
    // Lets a restarted program bind the port while connections of its last run still linger in
    // TIME_WAIT.
    SetOption(listener.Get(), SOL_SOCKET, SO_REUSEADDR, 1);
    // Turned off explicitly, since the system's default may differ: with it on, IPv4 clients could
    // not reach the socket.
    if (family == AF_INET6) SetOption(listener.Get(), IPPROTO_IPV6, IPV6_V6ONLY, 0);
    if (bind(listener.Get(), address->ai_addr, address->ai_addrlen) == 0 && listen(listener.Get(), SOMAXCONN) == 0) {
      return listener;
    }
  }
  error = errno;  // Taken before the descriptor closes.
  return {};
}

// Which file it is does not matter: it only occupies a descriptor that can be freed later.
Descriptor OpenSpare() { return Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC)); }

}  // namespace

// Gives an empty address when the socket has no peer, for instance because it is no longer
// connected.
PeerAddress PeerAddressOf(int socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  return getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0 ? Describe(address) : PeerAddress{};
}

std::unique_ptr<ListeningSocket> ListeningSocket::Open(const std::string& host, uint16_t port, int* error) {
  // One IPv6 socket serves both families on every interface; a name such as "localhost" means its IPv4 address.
  const bool everywhere = host.empty();
  const char* name = everywhere ? nullptr : host.c_str();
  int failure = 0;
  Descriptor listener = Listen(name, port, everywhere ? AF_INET6 : AF_INET, failure);
  // Other failures, such as a port in use, are final: trying the other family would hide the real
  // reason.
  if (!listener && failure == EAFNOSUPPORT) listener = Listen(name, port, everywhere ? AF_INET : AF_INET6, failure);
  if (error) *error = listener ? 0 : failure;
  if (!listener) return nullptr;
  return std::unique_ptr<ListeningSocket>(new ListeningSocket(std::move(listener)));
}

std::string ListenErrorText(int error, const std::string& host, uint16_t port) {
  const std::string portText = std::to_string(port);
  switch (error) {
    case EADDRINUSE:
      return "port " + portText + " is already in use by another program";
    case EACCES:
    case EPERM:
      return "this program has no permission to listen on port " + portText +
             (port < kFirstUnprivilegedPort ? " (a port below 1024 needs root or the capability CAP_NET_BIND_SERVICE)"
                                            : "");
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
      return "\"" + host + "\" is not an address of this computer";
    default:
      return "port " + portText + " cannot be opened (" + std::strerror(error) + ")";
  }
}

std::string ListenPermissionFix(int error, uint16_t port, const std::string& setting) {
  // Empty for errors that no change of permission would mend.
  if (error != EACCES && error != EPERM) return {};
  // The port may come from either place, and the command line wins.
  const std::string where =
      " (in the hub's config file, or --" + setting + " on its command line, whichever gives it now)";
  // From 1024 up the capability makes no difference, so for a refused 8080 only another port is
  // advised, while for 443 both ways are given.
  if (port >= kFirstUnprivilegedPort) return "Set another " + setting + where;
  const std::string program = OwnProgramPath();
  return "The hub's service has that capability for such a port (run it with --install-service: the manual, section "
         "6). Run from a shell, give the program the capability with sudo setcap cap_net_bind_service=+ep " +
         (program.empty() ? std::string("<program>") : program) +
         " (again after each new build or install of it), or set " + setting + " to 1024 or above" + where;
}

// The spare is opened at the start, while descriptors can still be had.
ListeningSocket::ListeningSocket(Descriptor socket) : socket_(std::move(socket)), spare_(OpenSpare()) {}

std::optional<ListeningSocket::Arrival> ListeningSocket::Accept() {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  Descriptor accepted(accept4(Handle(), reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!accepted) {
    // The limit of the process or of the whole system is reached. The caller gets nothing, just as
    // when no connection waits.
    if (errno == EMFILE || errno == ENFILE) TurnAwayOne();
    return std::nullopt;
  }
  // Small messages go out at once and are not held back to be joined with later ones.
  SetOption(accepted.Get(), IPPROTO_TCP, TCP_NODELAY, 1);
  return Arrival{std::move(accepted), Describe(address)};
}

// Without a free descriptor the connection would stay in the backlog and keep the socket readable for ever.
void ListeningSocket::TurnAwayOne() {
  // The order matters: closing the spare frees the one descriptor that the accept needs, and
  // closing the accepted connection frees it again for the new spare.
  spare_.Reset();
  // The listener is non-blocking, so this returns at once even if the waiting peer has gone
  // meanwhile.
  Descriptor(accept4(Handle(), nullptr, nullptr, SOCK_CLOEXEC)).Reset();
  spare_ = OpenSpare();
}
