#pragma once

#include <cstdint>

/// A port that nothing listens on, chosen below the range from which the system takes the ports of outgoing
/// connections and of sockets bound to port 0: the tests that run beside this one open thousands of those, and any of
/// them could otherwise take the port between its choice here and the test's own bind. Each test program starts in a
/// block of its own and moves on with each call, so that two programs seldom try the same port at once.
uint16_t FreePort();
