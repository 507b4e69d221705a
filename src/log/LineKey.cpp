#include "log/LineKey.h"

#include <cstdint>

// Bounds of the program's image that the linker defines: its code, literals and initialised data.
extern "C" const char __executable_start[];
extern "C" const char edata[];

namespace QVRLog {

bool IsProgramText(const void* text) {
  const auto address = reinterpret_cast<uintptr_t>(text);
  return address >= reinterpret_cast<uintptr_t>(__executable_start) && address < reinterpret_cast<uintptr_t>(edata);
}

LineKey KeyOf(const void* place, uint64_t detail, const char* format, va_list arguments) {
  const char* text = nullptr;
  if (format[0] == '%' && format[1] == 's') {
    va_list copy;
    va_copy(copy, arguments);
    text = va_arg(copy, const char*);
    va_end(copy);
    if (!IsProgramText(text)) text = nullptr;
  }
  return {place, detail, format, text};
}

}  // namespace QVRLog
