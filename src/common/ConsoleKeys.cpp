/*
 * Turns raw terminal input into keys, one for each call. `ReadConsoleKey` adds new input to a
 * buffer, and `TakeConsoleKey` removes from its front what it has understood.
 */
#include "common/ConsoleKeys.h"

#include <algorithm>
#include <cctype>

#include "platform/Terminal.h"

namespace {

ConsoleKey LetterKey(unsigned char letter) {
  switch (std::tolower(letter)) {
    case 'h':
      return ConsoleKey::help;
    case 'q':
      return ConsoleKey::quit;
    case 's':
      return ConsoleKey::s;
    case 'w':
      return ConsoleKey::w;
    case 'd':
      return ConsoleKey::d;
    case 'r':
      return ConsoleKey::r;
    case 'm':
      return ConsoleKey::metrics;
    default:
      return ConsoleKey::none;
  }
}

}  // namespace

ConsoleKey TakeConsoleKey(std::string& typed) {
  if (typed.empty() || (typed.size() == 1 && typed[0] == kEscape)) return ConsoleKey::none;

  // `typed[1]` exists here, since a lone escape has already returned.
  const bool isSequence = typed[0] == kEscape && (typed[1] == '[' || typed[1] == 'O');
  if (!isSequence) {
    // An escape before any other character is taken alone, as no key.
    const ConsoleKey key = LetterKey(typed[0]);
    typed.erase(0, 1);
    return key;
  }

  // The whole sequence goes, or its last letter would count as a key: F2 is ESC O Q.
  const auto last = std::find_if(typed.begin() + 2, typed.end(), EndsControlSequence);
  if (last == typed.end()) return ConsoleKey::none;
  const std::string name(typed.begin() + 2, last + 1);
  typed.erase(typed.begin(), last + 1);
  // Both ESC [ A and ESC O A mean up; with a modifier, as in "1;5A", the name differs and gives no
  // key.
  if (name == "A") return ConsoleKey::up;
  return name == "B" ? ConsoleKey::down : ConsoleKey::none;
}

ConsoleKey QVRExampleHelper::ReadConsoleKey() {
  // Keeps unfinished sequences and further keys for the next call.
  static std::string typed;
  typed += ReadTypedInput();
  return TakeConsoleKey(typed);
}
