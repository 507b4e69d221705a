#include "LoopbackEnds.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

namespace LoopbackEnds {

sockaddr_in SourceOf(int client) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);
  return local;
}

int ServerEnd(const sockaddr_in& source) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename());
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
        peer.sin_port == source.sin_port && peer.sin_addr.s_addr == source.sin_addr.s_addr) {
      return descriptor;
    }
  }
  return -1;
}

namespace {

// The kernel counts what was sent and not yet acknowledged as well as what waits to be sent.
int Unacknowledged(int socket) {
  int octets = -1;
  return ioctl(socket, SIOCOUTQ, &octets) == 0 ? octets : -1;
}

}  // namespace

bool Delivered(int client) { return Unacknowledged(client) == 0; }

int Unsent(int socket) {
  int octets = -1;
  return ioctl(socket, SIOCOUTQNSD, &octets) == 0 ? octets : -1;
}

int WaitingToBeAccepted(uint16_t port) {
  int waiting = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename());
    int listening = 0;
    socklen_t size = sizeof listening;
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    tcp_info info{};
    socklen_t infoSize = sizeof info;
    // Of a listening socket, the kernel gives the length of its queue of connections in place of unacknowledged
    // segments.
    if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening &&
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 && local.sin_family == AF_INET &&
        local.sin_port == htons(port) && getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &infoSize) == 0) {
      waiting = std::max(waiting, 0) + static_cast<int>(info.tcpi_unacked);
    }
  }
  return waiting;
}

// A test that has failed waits no more: each wait after its first failure would hold it up for the whole limit.
bool Await(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (testing::Test::HasFailure() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool Stalled(int socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  return Unsent(socket) > 0 && getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_snd_wnd == 0;
}

}  // namespace LoopbackEnds
