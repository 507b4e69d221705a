#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string_view>

namespace QVRLog {

// The text of a log line, before its place and level go in, made from its format at most once and only when it is
// asked for: a line that is only counted is not formatted, but for the one that its count quotes.
class LineText {
 public:
  // A text already made.
  explicit LineText(std::string_view made) : text_(made), made_(true) {}
  // Made into `buffer` from `format` and `arguments` on first use, cut to the buffer and ended by a null character.
  // The arguments must outlive it.
  [[gnu::format(printf, 3, 0)]] LineText(std::span<char> buffer, const char* format, va_list arguments);
  LineText(const LineText&) = delete;
  LineText& operator=(const LineText&) = delete;
  ~LineText();

  std::string_view Get();
  // A number that is the same for two lines of one format whose arguments are the same, and so are their texts;
  // worked out from the arguments, without making the text. For a text already made, the text's own hash.
  uint64_t ArgumentsHash() {
    Scan();
    return argumentsHash_;
  }
  // The format, null for a text already made; the first of the texts passed on ("%s") that is a literal of the
  // program, and the later ones mixed into one number.
  const char* Format() const { return format_; }
  const char* FirstLiteral() {
    Scan();
    return firstLiteral_;
  }
  uint64_t FurtherLiterals() {
    Scan();
    return furtherLiterals_;
  }
  // Whether the format could not be applied; the text is then empty.
  bool Failed() {
    Get();
    return failed_;
  }

 private:
  // Reads the arguments once, for what they are without the text.
  void Scan();

  std::span<char> buffer_;
  const char* format_ = nullptr;
  va_list arguments_;
  std::string_view text_;
  bool made_;
  bool failed_ = false;
  bool scanned_ = false;
  uint64_t argumentsHash_ = 0;
  const char* firstLiteral_ = nullptr;
  uint64_t furtherLiterals_ = 0;
};

}  // namespace QVRLog
