#include "platform/Terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

constexpr tcflag_t kLineEditing = ICANON | ECHO;

termios originalModes;
std::atomic<bool> modesChanged = false;

/// A background process that reads its terminal or sets its modes is suspended by the kernel.
bool MayUseTerminal() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == getpgrp() || foreground < 0;  // No job control on a terminal that is not our controlling one.
}

void RestoreTerminalAndEnd(int signalNumber) {
  RestoreTerminal();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void RestoreTerminalOnEveryExit() {
  static bool arranged = false;
  if (arranged) return;
  arranged = true;

  std::atexit(RestoreTerminal);
  for (const int signalNumber : {SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction current;
    sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler == SIG_DFL) std::signal(signalNumber, RestoreTerminalAndEnd);
  }
}

/// Switches local modes off. They are looked at on every call, since a shell resets them while its job is suspended.
bool SwitchModesOff(tcflag_t unwanted) {
  termios modes;
  if (!MayUseTerminal() || tcgetattr(STDIN_FILENO, &modes) != 0) return false;
  if ((modes.c_lflag & unwanted) == 0) return true;

  if (!modesChanged) originalModes = modes;
  modesChanged = true;
  RestoreTerminalOnEveryExit();
  modes.c_lflag &= ~unwanted;
  if (unwanted & ICANON) {
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
  }
  return tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0;
}

/// Unbuffered, so that nothing typed after the line is taken along with it.
std::optional<std::string> ReadLine() {
  std::string line;
  while (true) {
    // A signal ends a poll, whereas a read would be restarted.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    char character = 0;
    const ssize_t count = poll(&input, 1, -1) < 0 ? -1 : read(STDIN_FILENO, &character, 1);
    if (count < 0 || (count == 0 && line.empty())) return std::nullopt;
    if (count == 0 || character == '\n') return line;
    line += character;
  }
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  static_assert(static_cast<int>(StandardStream::error) == STDERR_FILENO);
  return isatty(static_cast<int>(stream)) == 1;
}

std::optional<std::string> ReadLineWithoutEcho() {
  SwitchModesOff(ECHO);
  std::optional<std::string> line = ReadLine();
  RestoreTerminal();
  return line;
}

bool InputIsReady() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

std::string ReadTypedInput() {
  static const bool inputIsTerminal = IsTerminal(StandardStream::input);
  if (!inputIsTerminal || !SwitchModesOff(kLineEditing)) return {};

  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return {};
  char typed[64];
  const ssize_t count = read(STDIN_FILENO, typed, sizeof typed);
  return count > 0 ? std::string(typed, static_cast<size_t>(count)) : std::string();
}

void RestoreTerminal() {
  if (modesChanged.exchange(false) && MayUseTerminal()) tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
}
