#pragma once

#include <cstdarg>
#include <cstdint>

namespace QVRLog {

// What tells one kind of line from another: where it is written and the format of its text, before values go in.
struct LineKey {
  const void* place = nullptr;   // a source file's name, or anything else that stays put while the program runs
  uint64_t detail = 0;           // the line in that file, or a number that tells one place's kinds apart
  const char* format = nullptr;  // a literal, known by its address
  // Where the format only passes a text on ("%s"), that text when it is a literal of the program: one helper writes
  // many texts so.
  const char* text = nullptr;

  friend bool operator==(const LineKey&, const LineKey&) = default;
};

// Whether `text` lies in the program's own image, as a literal does, rather than on the heap or a stack: only such a
// text can tell kinds of line apart, since a made one has another address each time.
bool IsProgramText(const void* text);

// The kind of a line written at `place` and `detail` with `format`: where the format begins by passing a text on, as
// a helper that writes its callers' texts does, that text tells the kinds apart when it is a literal.
[[gnu::format(printf, 3, 0)]] LineKey KeyOf(const void* place, uint64_t detail, const char* format, va_list arguments);

}  // namespace QVRLog
