#pragma once

#include <type_traits>
#include <typeinfo>

namespace QVRBACnetStack {

// `dynamic_cast<T*>(base)`, but for a final T only the type is compared, at a fraction of the cost: the hub asks this
// of its port states and stored flags in every tick.
template <class T, class Base>
T* Downcast(Base* base) {
  if constexpr (std::is_final_v<T>) {
    return base && typeid(*base) == typeid(T) ? static_cast<T*>(base) : nullptr;
  } else {
    return dynamic_cast<T*>(base);
  }
}

}  // namespace QVRBACnetStack
