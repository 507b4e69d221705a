/*
 * Gives a log line's text and a number that stands for it, each worked out at most once and on
 * demand. Get formats into the caller's buffer, while Scan walks the arguments and hashes them
 * without formatting. Both work on copies of the stored argument list, so they can run in either
 * order. Scan falls back on Get when the arguments cannot all be read.
 */
#include "log/LineText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "log/FormatArguments.h"
#include "log/LineKey.h"

namespace QVRLog {

LineText::LineText(std::span<char> buffer, const char* format, va_list arguments)
    : buffer_(buffer), format_(format), made_(false) {
  va_copy(arguments_, arguments);
}

LineText::~LineText() {
  // A text given ready-made has no format, and its argument list was never started, so there is
  // nothing to end.
  if (format_) va_end(arguments_);
}

std::string_view LineText::Get() {
  if (made_) return text_;
  made_ = true;
  // From a copy, so that the arguments can still be scanned after.
  va_list copy;
  va_copy(copy, arguments_);
  const int length = std::vsnprintf(buffer_.data(), buffer_.size(), format_, copy);
  va_end(copy);
  failed_ = length < 0;
  if (buffer_.empty()) return text_ = {};
  if (failed_) buffer_[0] = '\0';
  // vsnprintf returns the length that the whole text would have: 20 characters for a buffer of 8
  // give a view of 7, the null character left out.
  return text_ = {buffer_.data(), failed_ ? 0 : std::min(static_cast<size_t>(length), buffer_.size() - 1)};
}

void LineText::Scan() {
  if (scanned_) return;
  scanned_ = true;
  if (!format_) {
    argumentsHash_ = std::hash<std::string_view>{}(text_);
    return;
  }
  const auto mix = [](uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001B3ULL + 0x9E37; };
  uint64_t hash = mix(0xCBF29CE484222325ULL, reinterpret_cast<uintptr_t>(format_));
  // No text that a line shows is longer than this.
  constexpr size_t kLongest = 4096;
  va_list copy;
  va_copy(copy, arguments_);
  const bool whole = ForEachFormatArgument(format_, copy, [&](const FormatArgument& argument) {
    switch (argument.kind) {
      case FormatArgument::Kind::integer:
        hash = mix(hash, static_cast<uint64_t>(argument.integer));
        break;
      case FormatArgument::Kind::floating: {
        const double value = static_cast<double>(argument.floating);
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash = mix(hash, bits);
        break;
      }
      case FormatArgument::Kind::text: {
        // A precision bounds the read, since "%.4s" may be given four characters with no null
        // after them.
        const size_t longest = argument.precision < 0 ? kLongest : static_cast<size_t>(argument.precision);
        const std::string_view text =
            argument.text ? std::string_view(argument.text, strnlen(argument.text, longest)) : "(null)";
        hash = mix(hash, std::hash<std::string_view>{}(text));
        if (!IsProgramText(argument.text)) break;
        if (!firstLiteral_) {
          firstLiteral_ = argument.text;
        } else {
          // Stays 0 until a second literal comes, and depends on the order of the literals.
          furtherLiterals_ = mix(furtherLiterals_, reinterpret_cast<uintptr_t>(argument.text));
        }
        break;
      }
      case FormatArgument::Kind::pointer:
        hash = mix(hash, reinterpret_cast<uintptr_t>(argument.pointer));
        break;
    }
  });
  va_end(copy);
  // Arguments that could not all be read do not tell the text: the text itself does.
  argumentsHash_ = whole ? hash : mix(hash, std::hash<std::string_view>{}(Get()));
}

}  // namespace QVRLog
