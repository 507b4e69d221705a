#pragma once

#include <string>
#include <string_view>

/// Decides for each standard stream whether log lines are coloured. Call it before the streams are diverted.
void InitConsoleColours();

/// Whether standard input and standard output were both terminals when `InitConsoleColours` ran.
bool IsInteractiveConsole();

/// For when the log file has merged the two streams into standard output.
void UseOutputColourForErrors();

/// Where `StripAnsiEscapes` left off, so that a sequence split over two chunks is still removed.
enum class EscapeState { text, afterEscape, inSequence };

std::string StripAnsiEscapes(EscapeState& state, std::string_view chunk);
