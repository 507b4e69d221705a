/*
 * Measures one element by walking tag headers and skipping contents, with a stack of open tag
 * numbers to check the nesting.
 */
#include "stack/encoding/EncodedElement.h"

#include <algorithm>
#include <vector>
#include "stack/encoding/Allocation.h"
#include "stack/encoding/BACnetTag.h"

namespace QVRBACnetStack {

size_t GetEncodedElementLength(Octets input) {
  std::vector<uint8_t> openTags;
  size_t used = 0;
  do {
    BACnetTag tag;
    const size_t headerLength = tag.Decode(input.subspan(used));
    used += headerLength;
    // Subtracting from what is left avoids overflow with a huge announced length.
    if (headerLength == 0 || tag.GetContentLength() > std::min(input.size() - used, kMaxBufferLength)) return 0;
    used += tag.GetContentLength();

    if (tag.IsOpeningTag()) {
      if (!TryAllocate([&] { openTags.push_back(tag.GetTagNumber()); })) return 0;
    } else if (tag.IsClosingTag()) {
      // A closing tag must match the innermost open one.
      if (openTags.empty() || openTags.back() != tag.GetTagNumber()) return 0;
      openTags.pop_back();
    }
  } while (!openTags.empty());
  return used;
}

}  // namespace QVRBACnetStack
