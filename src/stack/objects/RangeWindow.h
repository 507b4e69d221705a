// Which items of a list or of a log one ReadRange answers (clause 15.8).

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace QVRBACnetStack {

struct RangeWindow {
  // A client pages through anything longer.
  static constexpr size_t kMaxItemsPerAnswer = 50;

  // For a request without a range.
  static RangeWindow FromStart(size_t size);
  // `count` items from the one at `reference`, which counts from 1; when negative, up to that one. Nothing when the
  // reference names no item.
  static std::optional<RangeWindow> At(uint64_t reference, int32_t count, size_t size);

  size_t GetEnd() const { return first + count; }

  size_t first = 0;  // from 0
  size_t count = 0;
  bool isCut = false;  // more were asked for, and are there
};

}  // namespace QVRBACnetStack
