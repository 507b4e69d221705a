#pragma once

#include <concepts>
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

// Ownership handed to a setter.

// For a setter that is handed the very value that it holds: true, and `offered` gives up its second claim to it.
template <class T, class Held>
bool ReleaseIfHeld(std::unique_ptr<T>& offered, const Held* held) {
  return offered.get() == held && offered.release() != nullptr;
}

// Replaces what `held` owns by `offered`; handed what it holds already, it changes nothing.
template <class T, class U>
void TakeOver(std::unique_ptr<T>& held, std::unique_ptr<U> offered) {
  if (!ReleaseIfHeld(offered, held.get())) held = std::move(offered);
}

// A class derived from Base, and not Base itself: a setter's overload for it takes the pointer without converting it.
template <class T, class Base>
concept StrictlyDerivedFrom = std::derived_from<T, Base> && !std::same_as<T, Base>;

// Hands a pointer of a derived type to `setter`, which takes a `std::unique_ptr<Base>&&` and moves from it only when it
// takes the value. Converting the pointer would make a temporary, which deletes what the setter refuses; this gives a
// refused value back to the caller.
template <class Base, class T, class Setter>
bool OfferAsBase(std::unique_ptr<T>& offered, Setter&& setter) {
  std::unique_ptr<Base> base(offered.release());
  const bool isTaken = setter(base);
  offered.reset(static_cast<T*>(base.release()));
  return isTaken;
}

}  // namespace QVRBACnetStack
