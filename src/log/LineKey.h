#pragma once

#include <cstdint>

namespace QVRLog {

class LineText;

// What tells one kind of line from another: where it is written and the format of its text, before values go in.
struct LineKey {
  const void* place = nullptr;   // a source file's name, or anything else that stays put while the program runs
  uint64_t detail = 0;           // the line in that file, or a number that tells one place's kinds apart
  const char* format = nullptr;  // a literal, known by its address
  // The first text that the format passes on ("%s") that is a literal of the program: one helper writes many texts
  // so. The literals after it, mixed into one number.
  const char* text = nullptr;
  uint64_t texts = 0;

  friend bool operator==(const LineKey&, const LineKey&) = default;
};

// Whether `text` lies in the program's own image, as a literal does, rather than on the heap or a stack: only such a
// text can tell kinds of line apart, since a made one has another address each time.
bool IsProgramText(const void* text);

// The kind of a line written at `place` and `detail` with `format`: each literal text that the format passes on,
// wherever it stands, tells kinds apart, as the callers' texts of a helper do; a text made at run time does not.
LineKey KeyOf(const void* place, uint64_t detail, LineText& text);

}  // namespace QVRLog
