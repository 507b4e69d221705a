#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// printf into a string of whatever length the result needs.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatList(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

/// Outside text made fit for a log line: control characters become "\xNN", and "..." ends a copy that reaches `limit`.
std::string LogSafeText(std::string_view text, size_t limit = 512);

/// The text as one word of a POSIX shell, for a command that the operator copies: as it stands when the shell gives
/// none of its characters a meaning, else in single quotes.
std::string ShellWord(std::string_view text);

/// The text without white space at either end.
std::string TrimSpaces(std::string_view text);

/// The text with its ASCII letters in lower case.
std::string ToLower(std::string_view text);

/// The length of the UTF-8 sequence that `text` begins with, or 0 when it begins with none.
/// Only the shape is examined: overlong forms and surrogates pass.
size_t Utf8SequenceLength(std::string_view text);

/// Whether the whole text consists of sequences that `Utf8SequenceLength` accepts.
bool IsValidUtf8(std::string_view text);

/// Whether the text is UTF-8 as RFC 3629 has it: also no longer form than needed, no surrogate, nothing past
/// U+10FFFF. For what a protocol requires to be UTF-8.
bool IsWellFormedUtf8(std::string_view text);

/// The number that the whole text spells in decimal, when it lies in low..high. A leading "+" is allowed.
std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t low, uint64_t high);

/// The same for a number from outside, such as a Content-Length (RFC 9110): decimal digits only, no sign, no space.
std::optional<uint64_t> ParseDigits(std::string_view text, uint64_t low, uint64_t high);
