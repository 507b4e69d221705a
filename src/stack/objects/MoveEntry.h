#pragma once

#include <utility>

namespace QVRBACnetStack {

// Gives the entry of a map or set a new key, in place of any entry that has that key. It allocates nothing, so it
// cannot fail. Without an entry under `from`, only the one under `to` goes.
template <class Container>
void MoveEntry(Container& container, const typename Container::key_type& from, const typename Container::key_type& to) {
  auto node = container.extract(from);
  container.erase(to);
  if (!node) return;
  if constexpr (requires { node.key(); }) {
    node.key() = to;
  } else {
    node.value() = to;
  }
  container.insert(std::move(node));
}

}  // namespace QVRBACnetStack
