#pragma once

#include <new>
#include <string>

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

}  // namespace QVRBACnetStack
