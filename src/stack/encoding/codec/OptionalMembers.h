#pragma once

#include <optional>
#include <type_traits>

namespace QVRBACnetStack {

// An OPTIONAL primitive is present while its member is valid. These two go between such a member and a std::optional.

template <class Primitive>
auto ValueIfPresent(const Primitive& member) {
  using Value = std::remove_cvref_t<decltype(member.GetValue())>;
  return member.IsValid() ? std::optional<Value>(member.GetValue()) : std::nullopt;
}

// False when the member refuses the value.
template <class Primitive, class Value>
bool SetOrReset(Primitive& member, const std::optional<Value>& value) {
  if (value) return member.SetValue(*value);
  member.Reset();
  return true;
}

}  // namespace QVRBACnetStack
