#pragma once

#include <memory>
#include <new>
#include <utility>

namespace QVRBACnetStack {

// No exception leaves the stack: these two turn exhausted memory into an answer.

// A new T, or null when memory runs out, also inside T's constructor.
template <class T, class... Arguments>
std::unique_ptr<T> TryMake(Arguments&&... arguments) {
  try {
    return std::unique_ptr<T>(new T(std::forward<Arguments>(arguments)...));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Runs `action`; false when memory ran out in it.
template <class Action>
bool TryAllocate(Action&& action) {
  try {
    action();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace QVRBACnetStack
