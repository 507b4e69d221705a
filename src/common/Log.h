#pragma once

/// How much a log line matters. Warnings and errors go to standard error, the rest to standard output.
enum class LogLevel { debug, info, success, warning, error };

namespace QVRExampleHelper {

/// Writes the line "<UTC time> [<level>] <message>". The message is cut at 1023 bytes. Main thread only.
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Switches colour on or off for each of the two standard streams.
void SetLogColour(bool onOutput, bool onError);

}  // namespace QVRExampleHelper

using QVRExampleHelper::Log;
