#pragma once

#include <array>
#include <cstdint>

#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// Bounds how often the stack answers or relays on behalf of one source: a few token buckets, each keyed by a port and
// a data-link address.
class BACnetSourceRateLimiter {
 public:
  explicit BACnetSourceRateLimiter(uint8_t capacity = 4, uint8_t refillPerSecond = 1, uint32_t ticksPerSecond = 5000);

  void Clear();
  // Takes one token, if the source has one. Only the first `identityLength` octets of the address tell sources apart.
  // With `useTickFallback`, counted ticks refill the bucket too, for a host that has no clock.
  bool Allow(uint32_t portId, Octets address, size_t identityLength, uint64_t now, uint32_t ticks,
             bool useTickFallback);

 private:
  struct Source {
    uint32_t portId = 0;
    size_t addressLength = 0;
    InlineOctets<kIpv6MacLength> identity;

    bool operator==(const Source&) const = default;
  };

  struct Slot {
    std::optional<Source> source;
    uint32_t lastUse = 0;
    uint8_t tokens = 0;
    uint64_t refilledAtSecond = 0;
    uint32_t refilledAtTick = 0;
  };

  Slot& FindOrTakeSlot(const Source& source, uint64_t now, uint32_t ticks);
  void Refill(Slot& slot, uint64_t now, uint32_t ticks, bool useTickFallback) const;

  std::array<Slot, 8> slots_;
  uint32_t useCounter_ = 0;
  uint8_t capacity_;
  uint8_t refillPerSecond_;
  uint32_t ticksPerSecond_;
};

}  // namespace QVRBACnetStack
