#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace QVRBACnetStack {

struct EnumName {
  uint32_t value = 0;
  std::string_view name;
};

/// The names of an enumeration's values: a view of a constant table in ascending order of value.
class EnumNameMap {
 public:
  constexpr EnumNameMap() = default;
  constexpr explicit EnumNameMap(std::span<const EnumName> names) : names_(names) {}

  /// The name of a value; empty when it has none.
  std::string_view Find(uint32_t value) const;
  bool Contains(uint32_t value) const { return !Find(value).empty(); }

  size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const EnumName* begin() const { return names_.data(); }
  const EnumName* end() const { return names_.data() + names_.size(); }

 private:
  std::span<const EnumName> names_;
};

/// How an enumerator is rendered. An enumeration with a name that no identifier can spell overloads this.
template <typename Enum>
constexpr std::string_view SpellEnumerator(Enum, std::string_view identifier) {
  return identifier.ends_with('_') ? identifier.substr(0, identifier.size() - 1) : identifier;
}

namespace detail {

/// Takes the next word or number off the front of the text of an enumerator list.
constexpr std::string_view TakeEnumeratorToken(const char*& text) {
  const auto isSeparator = [](char c) { return c == '{' || c == ' ' || c == '=' || c == ',' || c == '}'; };
  while (isSeparator(*text)) ++text;
  const char* start = text;
  while (!isSeparator(*text)) ++text;
  return {start, text};
}

/// Turns "{ normal = 0, fault = 1, }", the text that BACNET_NAMED_ENUM keeps, into a table.
template <typename Enum>
consteval auto ParseEnumerators() {
  constexpr std::string_view kText = EnumeratorText(Enum{});
  std::array<EnumName, std::count(kText.begin(), kText.end(), '=')> names;
  const char* rest = kText.data();
  for (EnumName& entry : names) {
    const std::string_view identifier = TakeEnumeratorToken(rest);
    for (const char digit : TakeEnumeratorToken(rest)) entry.value = entry.value * 10 + (digit - '0');
    entry.name = SpellEnumerator(static_cast<Enum>(entry.value), identifier);
  }
  return names;
}

constexpr bool AreAscending(std::span<const EnumName> names) {
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i - 1].value >= names[i].value) return false;
  }
  return true;
}

}  // namespace detail

/// The name map of an enumeration declared with BACNET_NAMED_ENUM. The argument only selects the type.
template <typename Enum>
const EnumNameMap& NameMapOf(Enum) {
  static constexpr auto kNames = detail::ParseEnumerators<Enum>();
  static_assert(detail::AreAscending(kNames), "enumerators must be numbered in ascending order");
  static constexpr EnumNameMap kMap(kNames);
  return kMap;
}

// The long lists are parsed once, in EnumNames.cpp, and not by every file that uses them.
enum class ErrorCode : uint32_t;
enum class ObjectType : uint16_t;
enum class PropertyId : uint32_t;
extern template const EnumNameMap& NameMapOf(ErrorCode);
extern template const EnumNameMap& NameMapOf(ObjectType);
extern template const EnumNameMap& NameMapOf(PropertyId);

}  // namespace QVRBACnetStack
