/*
 * Settles at start-up whether the console is interactive and which streams get colour, and strips
 * escape sequences from text. `InitConsoleColours` stores the answers that the other functions use
 * later, so it has to run before them.
 */
#include "common/Console.h"

#include <cstdlib>

#include "common/Log.h"
#include "platform/Terminal.h"

namespace {

bool interactive = false;
bool colourOnOutput = false;

bool IsColourAllowed() {
  const char* const noColour = std::getenv("NO_COLOR");
  const char* const terminal = std::getenv("TERM");
  // An empty NO_COLOR counts as unset.
  return !(noColour && *noColour) && !(terminal && std::string_view(terminal) == "dumb");
}

// The terminal is not switched to escape sequences when colour is unwanted.
bool GetsColour(StandardStream stream) { return IsColourAllowed() && EnableVirtualTerminal(stream); }

}  // namespace

void InitConsoleColours() {
  interactive = IsTerminal(StandardStream::input) && IsTerminal(StandardStream::output);
  colourOnOutput = GetsColour(StandardStream::output);
  QVRExampleHelper::SetLogColour(colourOnOutput, GetsColour(StandardStream::error));
}

bool IsInteractiveConsole() { return interactive; }

void UseOutputColourForErrors() { QVRExampleHelper::SetLogColour(colourOnOutput, colourOnOutput); }

// With `state` kept between calls, a chunk ending in "ESC[3" gives nothing of the sequence, and
// "2mOK" after it gives "OK".
std::string StripAnsiEscapes(EscapeState& state, std::string_view chunk) {
  std::string plain;
  plain.reserve(chunk.size());
  for (const char octet : chunk) {
    switch (state) {
      case EscapeState::text:
        if (octet == kEscape) {
          state = EscapeState::afterEscape;
        } else {
          plain += octet;
        }
        break;
      case EscapeState::afterEscape:
        // Without '[' the escape and this one octet are both dropped, and plain text resumes.
        state = octet == '[' ? EscapeState::inSequence : EscapeState::text;
        break;
      case EscapeState::inSequence:
        // A sequence that was never finished must not swallow the lines after it.
        if (octet == '\n') plain += octet;
        if (octet == '\n' || EndsControlSequence(octet)) state = EscapeState::text;
        break;
    }
  }
  return plain;
}
