/*
 * Compares two lists of data options by how often each must-understand option occurs.
 */
#include "stack/transaction/DataAttributes.h"

#include <algorithm>

namespace QVRBACnetStack {

bool DataAttributesMatch(const DataAttributes& left, const DataAttributes& right) {
  // Both directions are needed: {A} against {A, B} passes from the left and fails on B from the
  // right.
  const auto isInBothAsOften = [&](const DataAttribute& attribute) {
    return !attribute.mustUnderstand || std::ranges::count(left, attribute) == std::ranges::count(right, attribute);
  };
  return std::ranges::all_of(left, isInBothAsOften) && std::ranges::all_of(right, isInBothAsOften);
}

}  // namespace QVRBACnetStack
