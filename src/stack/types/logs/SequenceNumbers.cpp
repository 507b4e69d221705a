/*
 * Turns record numbers into zero-based distances, wraps those by one shared modulus, and adds 1 to
 * get back to a number.
 */
#include "stack/types/logs/SequenceNumbers.h"

namespace QVRBACnetStack::BACnetStackObjectHelpers {
namespace {

constexpr int64_t kSequenceCycle = UINT32_MAX;

uint32_t WithinCycle(int64_t distance) {
  // The second remainder is for negative distances: from 4294967295 to 1 is -4294967294, which
  // becomes 1, the next position.
  return static_cast<uint32_t>((distance % kSequenceCycle + kSequenceCycle) % kSequenceCycle);
}

}  // namespace

uint32_t AdvanceSequenceNumber(uint32_t number, uint32_t steps) { return WithinCycle(int64_t{number} - 1 + steps) + 1; }

std::optional<uint32_t> GetSequenceNumberOffset(uint32_t first, uint32_t number, uint32_t count) {
  if (first == 0 || number == 0) return std::nullopt;
  const uint32_t offset = WithinCycle(int64_t{number} - first);
  return offset < count ? std::optional(offset) : std::nullopt;
}

uint32_t OldestSequenceNumber(uint32_t newest, uint32_t count) {
  if (newest == 0) return 1 - count;
  return WithinCycle(int64_t{newest} - count) + 1;
}

}  // namespace QVRBACnetStack::BACnetStackObjectHelpers
