// The lines that a call writes while `isNoting` is set, each as its method and its format, for a sweep that judges
// under which method a line was written. The hook passes each line on to the hook that it replaced.

#pragma once

#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/log/LogTrace.h"

namespace QVRBACnetStack::OutOfMemorySweep {

struct NotedLines {
  static void Note(const char* method, const char* file, int line, const char* format, const char* message) {
    if (isNoting) {
      const FailingAllocator::Pause pause;
      lines.emplace_back(std::string(method) + '\t' + format);
    }
    if (passedOn) passedOn(method, file, line, format, message);
  }

  static inline std::vector<std::string> lines;
  static inline LogTraceHook passedOn = nullptr;
  static inline bool isNoting = false;
};

}  // namespace QVRBACnetStack::OutOfMemorySweep
