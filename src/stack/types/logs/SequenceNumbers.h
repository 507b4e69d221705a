#pragma once

#include <cstdint>
#include <optional>

namespace QVRBACnetStack::BACnetStackObjectHelpers {

// The records of a log are numbered from 1 to 4294967295, and then from 1 again. 0 is no record.
uint32_t AdvanceSequenceNumber(uint32_t number, uint32_t steps);
// The position of `number` among `count` records that begin with `first`.
std::optional<uint32_t> GetSequenceNumberOffset(uint32_t first, uint32_t number, uint32_t count);
// The first of `count` records that end with `newest`.
uint32_t OldestSequenceNumber(uint32_t newest, uint32_t count);

}  // namespace QVRBACnetStack::BACnetStackObjectHelpers
