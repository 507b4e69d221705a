#pragma once

namespace QVRBACnetStack {

// Told of each line as it is written, or held back for a count under the limit on the lines that peers drive: the
// method it reports under, its place, its format (the message itself where the message was made before it was handed
// over) and the message as written. A test program sets one to record who writes what; none is set otherwise.
using LogTraceHook = void (*)(const char* method, const char* file, int line, const char* format, const char* message);
// Answers the hook that it replaces, for a test that passes the lines on.
LogTraceHook SetLogTraceHook(LogTraceHook hook);

}  // namespace QVRBACnetStack
