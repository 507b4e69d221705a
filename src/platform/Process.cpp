#include "platform/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

constexpr char kNullDevice[] = "/dev/null";
constexpr int kStandardDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2};

std::error_code Spawn(const std::vector<std::string>& command, pid_t& child) {
  std::vector<char*> arguments;
  for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);

  // A child that kept the log file's pipe open would keep its reader from ever seeing the end.
  posix_spawn_file_actions_t descriptors;
  posix_spawn_file_actions_init(&descriptors);
  for (const int standard : kStandardDescriptors) {
    posix_spawn_file_actions_addopen(&descriptors, standard, kNullDevice, O_RDWR, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&descriptors, STDERR_FILENO + 1);

  // In a session of its own, the Ctrl+C that stops the hub does not reach the child. So it gets the default action of
  // every signal that the hub ignores, or was started with ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t ignoredHere;
  sigemptyset(&ignoredHere);
  for (const int signalNumber : kIgnoredSignals) sigaddset(&ignoredHere, signalNumber);
  for (const int signalNumber : {SIGHUP, SIGINT, SIGQUIT}) sigaddset(&ignoredHere, signalNumber);
  posix_spawnattr_setsigdefault(&attributes, &ignoredHere);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);

  const int result = posix_spawnp(&child, arguments.front(), &descriptors, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&descriptors);
  return {result, std::generic_category()};
}

bool WaitForSuccess(pid_t child) {
  int status = 0;
  return TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) == child && status == 0;
}

bool WasIgnored(int signalNumber) {
  struct sigaction inherited {};
  sigaction(signalNumber, nullptr, &inherited);
  return inherited.sa_handler == SIG_IGN;
}

}  // namespace

void PrepareProcess() {
  // Otherwise the next file or socket to be opened would take the free number and receive the console's output.
  for (const int standard : kStandardDescriptors) {
    if (fcntl(standard, F_GETFD) < 0) open(kNullDevice, O_RDWR);
  }

  for (const int signalNumber : kIgnoredSignals) std::signal(signalNumber, SIG_IGN);

  if (rlimit openFiles; getrlimit(RLIMIT_NOFILE, &openFiles) == 0) {
    openFiles.rlim_cur = openFiles.rlim_max;
    setrlimit(RLIMIT_NOFILE, &openFiles);
  }
}

void SetStopSignalHandler(void (*handler)(int), HangUp hangUp) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  // SIGINT and SIGTERM stop the hub cleanly however it was started: they are how an operator or a script asks for it.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Started with nohup, the hub was asked to outlast its terminal. SIGQUIT, which the hub leaves to the system, keeps
  // what it inherited too, ignored where a shell starts a background job.
  if (hangUp == HangUp::ignored || WasIgnored(SIGHUP)) action.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &action, nullptr);
}

std::string OwnProgramPath() {
  char path[PATH_MAX];
  return realpath("/proc/self/exe", path) ? path : "";
}

std::error_code RunCommand(const std::vector<std::string>& command) {
  pid_t child = 0;
  if (const std::error_code error = Spawn(command, child)) return error;
  return WaitForSuccess(child) ? std::error_code() : std::make_error_code(std::errc::io_error);
}

std::error_code StartCommand(const std::vector<std::string>& command) {
  pid_t child = 0;
  const std::error_code error = Spawn(command, child);
  if (!error) std::thread(WaitForSuccess, child).detach();  // Leaves no zombie behind.
  return error;
}

bool OpenInBrowser(const std::string& url, std::string& error) {
  // xdg-open answers only whether it started. On a console without a desktop, such as a login over SSH, it finds no
  // browser to show a window (or a text one, which would take over the hub's console).
  const auto isSet = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
    error = "this session has no desktop: DISPLAY and WAYLAND_DISPLAY are not set";
    return false;
  }
  const std::error_code result = StartCommand({"xdg-open", url});
  if (result) error = "ShellExecute failed (code " + std::to_string(result.value()) + ")";
  return !result;
}
