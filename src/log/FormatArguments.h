#pragma once

#include <cstdarg>
#include <string_view>

namespace QVRLog {

// What a printf format takes off its argument list, one value at a time.
struct FormatArgument {
  enum class Kind { integer, floating, text, pointer } kind;
  long long integer = 0;
  long double floating = 0;
  const char* text = nullptr;
  int precision = -1;  // of a text: at most this many characters of it are written; -1 for all
  const void* pointer = nullptr;
};

// Takes each argument of a printf format off the list in turn, and hands it to `onArgument`. Stops at what it cannot
// read, such as an argument that names its position, and then answers false.
template <class OnArgument>
bool ForEachFormatArgument(const char* format, va_list arguments, OnArgument onArgument) {
  // Plain tests: a format is short, and the library's searches cost more to set up than they save.
  const auto isFlag = [](char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I';
  };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isLength = [](char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 'Z' || c == 't';
  };
  const auto skip = [](const char*& at, auto is) {
    while (is(*at)) ++at;
  };
  for (const char* at = format; *at;) {
    if (*at++ != '%') continue;
    skip(at, isFlag);
    if (*at == '*') {
      (void)va_arg(arguments, int);
      ++at;
    }
    skip(at, isDigit);
    int precision = -1;
    if (*at == '.') {
      ++at;
      if (*at == '*') {
        precision = va_arg(arguments, int);
        ++at;
      } else {
        precision = 0;
        for (; isDigit(*at); ++at) precision = precision * 10 + (*at - '0');
      }
    }
    if (*at == '$') return false;
    const char* const lengthStart = at;
    skip(at, isLength);
    const std::string_view length(lengthStart, static_cast<size_t>(at - lengthStart));
    const bool wide = length == "l" || length == "ll" || length == "q" || length == "j" || length == "z" ||
                      length == "Z" || length == "t";
    FormatArgument argument{FormatArgument::Kind::integer};
    switch (*at) {
      case '%':
      case 'm':
        ++at;
        continue;
      case '\0':
        return false;
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        argument.integer = wide ? va_arg(arguments, long long) : va_arg(arguments, int);
        break;
      case 'c':
      case 'C':
        argument.integer = va_arg(arguments, int);
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        argument.kind = FormatArgument::Kind::floating;
        argument.floating = length == "L" ? va_arg(arguments, long double) : va_arg(arguments, double);
        break;
      case 's':
        if (length.empty()) {
          argument.kind = FormatArgument::Kind::text;
          argument.text = va_arg(arguments, const char*);
          argument.precision = precision < 0 ? -1 : precision;
          break;
        }
        [[fallthrough]];
      case 'p':
      case 'n':
      case 'S':
        argument.kind = FormatArgument::Kind::pointer;
        argument.pointer = va_arg(arguments, const void*);
        break;
      default:
        return false;
    }
    onArgument(argument);
    ++at;
  }
  return true;
}

}  // namespace QVRLog
