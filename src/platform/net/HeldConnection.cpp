/*
 * Sets how many octets must wait before a held socket reads as readable, skipping the system call
 * when nothing changes.
 */
#include "platform/net/HeldConnection.h"

#include <sys/socket.h>

bool HeldConnection::SetLowWater(size_t octets) {
  if (octets == lowWater) return true;
  const int value = static_cast<int>(octets);
  lowWater = octets;
  return setsockopt(socket.Get(), SOL_SOCKET, SO_RCVLOWAT, &value, sizeof value) == 0;
}
