#pragma once

#include <cstdint>
#include <vector>

namespace QVRBACnetStack {

// A data option of the BACnet/SC frame that carried an APDU. Every segment of a message must carry the same.
struct DataAttribute {
  uint8_t type = 0;
  bool mustUnderstand = false;
  std::vector<uint8_t> data;

  bool operator==(const DataAttribute&) const = default;
};

using DataAttributes = std::vector<DataAttribute>;

// Only the must-understand options count, in any order.
bool DataAttributesMatch(const DataAttributes& left, const DataAttributes& right);

}  // namespace QVRBACnetStack
