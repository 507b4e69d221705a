#pragma once

#include <optional>
#include <string>

inline constexpr char kEscape = '\033';

/// Whether an octet is the last of a control sequence: ESC, "[", parameters, and this one.
constexpr bool EndsControlSequence(char octet) { return octet >= '@' && octet <= '~'; }

enum class StandardStream { input, output, error };

bool IsTerminal(StandardStream stream);

/// Whether the stream is a terminal that obeys colour sequences. None here needs to be asked first.
inline bool EnableVirtualTerminal(StandardStream stream) { return IsTerminal(stream); }

/// Reads one line of standard input, without its line feed; a terminal does not show what is typed.
/// Nothing when the input has ended or a signal has interrupted the wait.
std::optional<std::string> ReadLineWithoutEcho();

/// Whether standard input has something to read, or has ended, so that a read would not wait.
bool InputIsReady();

/// Takes what has been typed on the terminal, without waiting, echo or the need for Enter. Input that is no terminal
/// gives nothing, and a process in the background leaves the terminal alone.
std::string ReadTypedInput();

/// Gives the terminal back the modes it had before `ReadTypedInput` changed them. Safe in a signal handler.
void RestoreTerminal();
