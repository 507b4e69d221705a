#pragma once

#include <string>

enum class ConsoleKey { none, help, quit, up, down, s, w, d, r, metrics };

/// Takes the first key off what a terminal has sent. The start of an escape sequence stays until the rest has come.
ConsoleKey TakeConsoleKey(std::string& typed);

namespace QVRExampleHelper {

/// The next key pressed on the console. Never waits.
ConsoleKey ReadConsoleKey();

}  // namespace QVRExampleHelper
