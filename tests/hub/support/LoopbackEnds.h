#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>

/// What a test can see of both ends of a TCP connection on loopback whose server runs in the test's own process.
namespace LoopbackEnds {

/// Where a client's connection goes out from: its address and port.
sockaddr_in SourceOf(int client);

/// The server's end of the connection that goes out from `source`; -1 once the server has closed it.
int ServerEnd(const sockaddr_in& source);
inline int ServerEndOf(int client) { return ServerEnd(SourceOf(client)); }

/// Whether all that a client sent has reached the server's socket. Loopback can hand it over a moment after the send
/// returns, when the machine is busy.
bool Delivered(int client);

/// What a socket holds that it has not yet sent.
int Unsent(int socket);

/// How many connections to a port of this process wait in the kernel to be accepted: a client's connect returns once
/// its own end is up, which on a busy machine can be a moment before the server's end is. -1 when nothing listens
/// there.
int WaitingToBeAccepted(uint16_t port);

/// Waits, without serving, until the condition holds; false once `limit` has passed without it.
bool Await(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5));

/// Whether the peer of a socket has no room for what it holds: some of it waits to be sent, and the peer's window is
/// closed.
bool Stalled(int socket);

}  // namespace LoopbackEnds
