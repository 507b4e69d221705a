/*
 * Turns a request's 1-based reference and signed count into a 0-based window of at most
 * kMaxItemsPerAnswer items.
 */
#include "stack/objects/RangeWindow.h"

#include <algorithm>
#include <cstdlib>

namespace QVRBACnetStack {

RangeWindow RangeWindow::FromStart(size_t size) {
  return {0, std::min(size, kMaxItemsPerAnswer), size > kMaxItemsPerAnswer};
}

std::optional<RangeWindow> RangeWindow::At(uint64_t reference, int32_t count, size_t size) {
  if (reference == 0 || reference > size || count == 0) return std::nullopt;
  const bool backwards = count < 0;
  const size_t available = backwards ? reference : size - reference + 1;
  const size_t requested = std::min<size_t>(std::abs(count), available);
  const size_t answered = std::min(requested, kMaxItemsPerAnswer);
  // A cut keeps the items nearest the reference: reference 80 and count -60 of 100 give first 30,
  // count 50, cut.
  return RangeWindow{backwards ? reference - answered : reference - 1, answered, answered < requested};
}

}  // namespace QVRBACnetStack
