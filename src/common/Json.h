#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Compact JSON, built bottom-up as plain text: gather members or elements, then wrap them.
// Whatever is passed as a `value` must already be JSON.

/// The string literal of a text, quotes included. Octets that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

std::string JsonBool(bool value);

/// Adds `"key":value` to the members of an object, and returns them.
std::string& JsonAppendField(std::string& members, std::string_view key, std::string_view value);

/// Adds a value to the elements of an array, and returns them.
std::string& JsonAppend(std::string& elements, std::string_view value);

std::string JsonObject(std::string_view members);
std::string JsonArray(std::string_view elements);

/// The object of these keys and values, in this order.
std::string JsonObjectOf(std::initializer_list<std::pair<std::string_view, std::string>> fields);

/// The array of what `toJson` makes of each item.
std::string JsonArrayOf(const auto& items, auto toJson) {
  std::string elements;
  for (const auto& item : items) JsonAppend(elements, std::invoke(toJson, item));
  return JsonArray(elements);
}
