#pragma once

/// Declares an `enum class` and keeps the text of its enumerators, so that each name is written once and serves both
/// as a constant and as the value's rendered name (see EnumNames.h). Every enumerator states its number in decimal, in
/// ascending order. A name that is a C++ keyword takes a trailing underscore, which is not rendered.
#define BACNET_NAMED_ENUM(Name, Underlying, ...)                      \
  enum class Name : Underlying;                                       \
  constexpr const char* EnumTypeName(Name) { return #Name; }          \
  constexpr const char* EnumeratorText(Name) { return #__VA_ARGS__; } \
  enum class Name : Underlying __VA_ARGS__
