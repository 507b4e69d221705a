#pragma once

namespace QVRBACnetStack {

// Told of each line as it is written: the method it reports under, its place and its format. A test program sets one
// to record who writes what; none is set otherwise.
using LogTraceHook = void (*)(const char* method, const char* file, int line, const char* format);
void SetLogTraceHook(LogTraceHook hook);

}  // namespace QVRBACnetStack
