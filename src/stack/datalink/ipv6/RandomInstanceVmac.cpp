#include "stack/datalink/ipv6/RandomInstanceVmac.h"

#include <chrono>
#include <new>
#include <random>

#include "stack/datalink/FixedSeedSequence.h"
#include "stack/datalink/ipv6/BACnetIPv6BVLL.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kFirstRandomVmac = 0x400000;
constexpr unsigned kRandomBits = 22;

}  // namespace

// The engine of this thread, seeded on its first use here.
static std::mt19937& RandomInstanceVmacEngine() {
  thread_local std::mt19937 engine;
  thread_local bool seeded = false;
  if (seeded) return engine;
  std::array<uint32_t, 2> entropy{};
  // Without the device's entropy for want of memory, this draw takes the clock and the address, and the next seeds
  // again.
  bool isEntropyDrawn = true;
  try {
    std::random_device device;
    for (uint32_t& word : entropy) word = device();
  } catch (const std::bad_alloc&) {
    isEntropyDrawn = false;
  } catch (const std::exception&) {
    Log().Error("std::random_device is unavailable; seeding the random instance VMAC from the clock and address only");
  }
  const uint64_t clock = std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
  const uint64_t place = reinterpret_cast<uintptr_t>(&engine);
  FixedSeedSequence<6> seed({entropy[0], entropy[1], static_cast<uint32_t>(clock), static_cast<uint32_t>(clock >> 32),
                             static_cast<uint32_t>(place), static_cast<uint32_t>(place >> 32)});
  engine.seed(seed);
  seeded = isEntropyDrawn;
  return engine;
}

Ipv6Vmac DrawRandomInstanceVmac(const std::optional<BIpv6Address>& ownAddress,
                                const std::optional<Ipv6Vmac>& previous) {
  uint32_t hash = 0;
  for (const uint8_t octet : ownAddress.value_or(BIpv6Address{})) hash = hash * 31 + octet;
  hash &= (1u << kRandomBits) - 1;

  Ipv6Vmac vmac;
  do {
    const uint32_t draw = static_cast<uint32_t>(RandomInstanceVmacEngine()()) >> (32 - kRandomBits);
    vmac = BACnetIPv6BVLL::VmacFromNumber(kFirstRandomVmac + (draw ^ hash));
  } while (vmac == previous);
  return vmac;
}

}  // namespace QVRBACnetStack
