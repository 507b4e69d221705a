#include "log/LineKey.h"

#include <cstdint>

#include "log/LineText.h"

// Bounds of the program's image that the linker defines: its code, literals and initialised data.
extern "C" const char __executable_start[];
extern "C" const char edata[];

namespace QVRLog {

bool IsProgramText(const void* text) {
  const auto address = reinterpret_cast<uintptr_t>(text);
  return address >= reinterpret_cast<uintptr_t>(__executable_start) && address < reinterpret_cast<uintptr_t>(edata);
}

LineKey KeyOf(const void* place, uint64_t detail, LineText& text) {
  return {place, detail, text.Format(), text.FirstLiteral(), text.FurtherLiterals()};
}

}  // namespace QVRLog
