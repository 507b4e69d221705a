/*
 * Checks what reaches the console and what is read from it. Output is tested as whole captured
 * lines, while escapes and keys are fed in pieces. Both parsers therefore have to carry an
 * unfinished sequence from one call to the next.
 */
#include "common/Console.h"

#include <gmock/gmock.h>

#include "common/ConsoleKeys.h"
#include "common/Log.h"

namespace {

using testing::MatchesRegex;

TEST(Log, LevelChoosesStreamAndColour) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  QVRExampleHelper::SetLogColour(false, true);
  Log(LogLevel::debug, "dropped");
  Log(LogLevel::success, "%s", std::string(2000, 'x').c_str());
  Log(LogLevel::error, "failed");
  // The setting outlives this test, so colour is turned off again for both streams.
  QVRExampleHelper::SetLogColour(false, false);

  const std::string time = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}";
  EXPECT_THAT(testing::internal::GetCapturedStdout(), MatchesRegex(time + " \\[OK] x{1023}\n"));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              MatchesRegex("\033\\[31m" + time + " \\[ERROR] failed\033\\[0m\n"));
}

TEST(Console, EscapesAreStrippedWhereverTheChunksDivide) {
  const std::string_view text = "\033[1;32mOK\033[0m\n\033(B\033[12\nend";
  for (size_t split = 0; split <= text.size(); ++split) {
    EscapeState state = EscapeState::text;
    // A statement of its own, because the second call needs the state that this one leaves, and
    // the operands of + have no fixed order.
    const std::string first = StripAnsiEscapes(state, text.substr(0, split));
    EXPECT_EQ(first + StripAnsiEscapes(state, text.substr(split)), "OK\nB\nend") << split;
  }
}

TEST(Console, KeysAreRecognisedOctetByOctet) {
  std::string typed;
  std::vector<ConsoleKey> keys;
  for (const char octet : std::string_view("\033[A\033OB\033OQ\033[H\033[15~xM\033q")) {
    typed += octet;
    if (const ConsoleKey key = TakeConsoleKey(typed); key != ConsoleKey::none) keys.push_back(key);
  }
  EXPECT_THAT(keys, testing::ElementsAre(ConsoleKey::up, ConsoleKey::down, ConsoleKey::metrics));
  // The loop's last call returned none for Escape and "q", but left the "q" in typed for this one.
  EXPECT_EQ(TakeConsoleKey(typed), ConsoleKey::quit) << "the key after a lone Escape counts";
}

}  // namespace
