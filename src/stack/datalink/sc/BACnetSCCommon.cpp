/*
 * Generates random VMACs, tests addresses and URIs, and writes identities as hex text.
 * GenerateRandomVMAC draws from an engine that each thread owns, so no lock is needed. The engine
 * is seeded on first use, and a given UUID reseeds it before the draw.
 */
#include "stack/datalink/sc/BACnetSCCommon.h"

#include <cctype>
#include <chrono>
#include <new>
#include <random>

#include "stack/datalink/FixedSeedSequence.h"
#include "stack/encoding/text/HexText.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

using SeedWords = std::array<uint32_t, 8>;
// Half of the eight seed words. The other four hold either the clock and address or the UUID, so a
// fifth value there would run past the array.
constexpr size_t kRandomSeedWords = 4;

}  // namespace

static void Seed(std::mt19937& engine, const SeedWords& words) {
  FixedSeedSequence sequence(words);
  engine.seed(sequence);
}

static std::mt19937& RandomVmacEngineForThisThread() {
  thread_local std::mt19937 engine;
  thread_local bool seeded = false;
  if (seeded) return engine;

  const auto clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&engine));
  SeedWords words{};
  // Without the device's entropy for want of memory, this draw takes the clock and the address, and the next seeds
  // again.
  bool isEntropyDrawn = true;
  try {
    std::random_device source;
    std::generate_n(words.begin(), kRandomSeedWords, std::ref(source));
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, because only this failure leaves the engine
    // unseeded for the next call to retry. Any other failure is final for the thread and so is
    // logged once.
    isEntropyDrawn = false;
  } catch (const std::exception&) {
    Log().Error("std::random_device is unavailable; seeding the VMAC generator from the clock and address only");
  }
  size_t next = kRandomSeedWords;
  // The cast keeps the low 32 bits, so each value goes in twice, once shifted, to fill words 4 to
  // 7.
  for (const uint64_t value : {clock, clock >> 32, address, address >> 32})
    words[next++] = static_cast<uint32_t>(value);
  Seed(engine, words);
  seeded = isEntropyDrawn;
  return engine;
}

namespace {

void StirIn(std::mt19937& engine, Octets uuid) {
  SeedWords words{};
  // Drawing the first words from the engine itself carries its earlier seeding over into the new
  // one.
  std::generate_n(words.begin(), kRandomSeedWords, std::ref(engine));
  for (size_t word = 0; word < words.size() - kRandomSeedWords; ++word) {
    // Word 1, for example, takes UUID octets 4 to 7 into seed word 5.
    words[kRandomSeedWords + word] = ReadBigEndian(uuid.subspan(word * sizeof(uint32_t), sizeof(uint32_t)));
  }
  Seed(engine, words);
}

std::string HexDigits(Octets octets) { return OctetsToHexString(octets).substr(std::string_view("0x").size()); }

}  // namespace

BACnetSCVmac BACnetSCCommon::GenerateRandomVMAC(const BACnetSCUuid* uuid) {
  std::mt19937& engine = RandomVmacEngineForThisThread();
  if (uuid) StirIn(engine, *uuid);
  BACnetSCVmac vmac{};
  for (uint8_t& octet : vmac) octet = static_cast<uint8_t>(engine());
  SetRandom48Bits(vmac);
  return vmac;
}

// Keeps the high four bits and sets the low four to 2: 0xA7 becomes 0xA2. The result can therefore
// be neither all zeros nor the broadcast address.
void BACnetSCCommon::SetRandom48Bits(BACnetSCVmac& vmac) { vmac[0] = static_cast<uint8_t>((vmac[0] & 0xF0) | 0x02); }

bool BACnetSCCommon::IsBroadcastVmac(Octets vmac) { return std::ranges::equal(vmac, kBroadcastVmac); }

bool BACnetSCCommon::HasWssScheme(std::string_view uri) {
  constexpr std::string_view kScheme = "wss://";
  // A URI shorter than the scheme differs in length and fails. Taking the character as unsigned
  // keeps std::tolower within its valid range.
  return std::ranges::equal(uri.substr(0, kScheme.size()), kScheme,
                            [](unsigned char given, char wanted) { return std::tolower(given) == wanted; });
}

std::string BACnetSCCommon::VMACToString(const BACnetSCVmac& vmac) { return HexDigits(vmac); }

std::string BACnetSCCommon::UuidToString(const BACnetSCUuid& uuid) { return HexDigits(uuid); }

}  // namespace QVRBACnetStack
