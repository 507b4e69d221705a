#pragma once

#include <new>
#include <string>
#include <utility>

#include "stack/encoding/IRenderable.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// A text that a renderer makes, or an empty one when memory runs out: rendering answers no failure of its own.
template <class Make>
std::string RenderedText(const Make& make) noexcept {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    ++renderingsShortOfMemory;
    return {};
  }
}

// What a renderer answers of the elements or attributes that it adds, or false when memory runs out while it adds
// them; what it added by then stays.
template <class Add>
bool RenderedParts(const Add& add) noexcept {
  try {
    return add();
  } catch (const std::bad_alloc&) {
    ++renderingsShortOfMemory;
    return false;
  }
}

// What a renderer answers of the attributes that `add` puts in the map that it is handed; when memory runs out while
// it adds them, also where a renderer inside it gave up and answered what it had, false, and `attributes` as they were.
// What it adds replaces a value of the same key.
template <class Add>
bool RenderedAttributes(RenderAttributes& attributes, const Add& add) noexcept {
  const unsigned shortBefore = renderingsShortOfMemory;
  try {
    RenderAttributes added;
    const bool answer = add(added);
    if (renderingsShortOfMemory != shortBefore) return false;
    // Moving the nodes over takes no memory.
    while (!added.empty()) {
      auto node = added.extract(added.begin());
      auto [position, inserted, left] = attributes.insert(std::move(node));
      if (!inserted) position->second = std::move(left.mapped());
    }
    return answer;
  } catch (const std::bad_alloc&) {
    ++renderingsShortOfMemory;
    return false;
  }
}

}  // namespace QVRBACnetStack
