#include "stack/datalink/ipv6/RandomInstanceVmac.h"

#include <chrono>
#include <random>

#include "stack/datalink/ipv6/BACnetIPv6BVLL.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kFirstRandomVmac = 0x400000;
constexpr unsigned kRandomBits = 22;

}  // namespace

// The engine of this thread, seeded on its first use here.
static std::mt19937& RandomInstanceVmacEngine() {
  thread_local std::optional<std::mt19937> engine;
  if (engine) return *engine;
  std::mt19937& fresh = engine.emplace();
  std::array<uint32_t, 2> entropy{};
  try {
    std::random_device device;
    for (uint32_t& word : entropy) word = device();
  } catch (const std::exception&) {
    Log().Error("std::random_device is unavailable; seeding the random instance VMAC from the clock and address only");
  }
  const uint64_t clock = std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
  const uint64_t place = reinterpret_cast<uintptr_t>(&fresh);
  // The sequence takes the low 32 bits of each.
  std::seed_seq seed{uint64_t{entropy[0]}, uint64_t{entropy[1]}, clock, clock >> 32, place, place >> 32};
  fresh.seed(seed);
  return fresh;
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
