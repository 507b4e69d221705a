#include "FreePort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Descriptor.h"

namespace {

constexpr uint16_t kLowest = 10000;
constexpr uint16_t kEnd = 32000;  // below the system's usual 32768 for outgoing connections
constexpr uint16_t kBlock = 200;

// Free on every IPv4 address, and not still held after an earlier test's close: a bind without SO_REUSEADDR fails
// on either.
bool IsFree(uint16_t port) {
  const Descriptor probe(socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_ANY)}, {}};
  return bind(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

uint16_t FreePort() {
  static uint16_t next = kLowest + getpid() % ((kEnd - kLowest) / kBlock) * kBlock;
  for (int tried = 0; tried < kEnd - kLowest; ++tried) {
    const uint16_t port = next;
    next = next + 1 == kEnd ? kLowest : next + 1;
    if (IsFree(port)) return port;
  }
  return 0;
}
