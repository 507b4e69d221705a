/*
 * Carries one run of the hub from loading the BACnet stack to the shutdown, as a chain of steps in
 * which a failure that matters ends the run with an exit code. The order carries the logic. The
 * configuration file is read once into a local HubSettings, from which the log file, the identity
 * settings and later the serving settings are taken, with the command line beside it. One-shot
 * tools branch off as soon as the identity is known, so what only a serving hub needs is checked
 * after them.
 */
#include "hub/app/RunHub.h"

#include <cstdio>
#include <cstdlib>

#include "common/Console.h"
#include "common/Log.h"
#include "common/LogFile.h"
#include "hub/app/HelpText.h"
#include "hub/app/HubContext.h"
#include "hub/app/HubSettings.h"
#include "hub/app/StackAdapter.h"
#include "hub/app/TransportWiring.h"
#include "hub/app/WindowsTlsWarning.h"
#include "platform/net/EventLoop.h"
#include "platform/net/SslReadHook.h"

namespace {

// libwebsockets reaches the hub's own TLS reads and libuv calls only through the dynamic linker (docs/architecture.md):
// a build that leaves them out of its dynamic symbol table would run without a word, and let through what the hub
// must hold back.
bool IsBuiltWhole() {
  // Both hooks are tested before returning, so a build that lacks both reports both in one run.
  bool whole = true;
  if (!SslReadHook::IsInPlace()) {
    std::fprintf(stderr,
                 "Error: this build of the hub is broken: libwebsockets reads TLS connections through OpenSSL's "
                 "SSL_read, not the hub's own, so the hub could not check what devices and web clients send. It does "
                 "not start. Build it with its SSL_read and SSL_pending exported (see docs/architecture.md).\n");
    whole = false;
  }
  if (!EventLoop::IsInPlace()) {
    std::fprintf(stderr,
                 "Error: this build of the hub is broken: libwebsockets watches its sockets through libuv's "
                 "uv_poll_start, uv_poll_stop and uv_close, not the hub's own, so a thousand devices whose connections "
                 "end together would hold up every other device's frames. It does not start. Build it with its "
                 "uv_poll_start, uv_poll_stop and uv_close exported (see docs/architecture.md).\n");
    whole = false;
  }
  return whole;
}

bool AnswerHelpOrVersion(const CommandLine& options) {
  const bool wantsHelp = options.HasSwitch("--help") || options.HasSwitch("-h") || options.HasSwitch("/?");
  if (!wantsHelp && !options.HasSwitch("--version")) return false;

  // Help prints the version first, so a command line with both switches needs no case of its own.
  PrintVersion();
  if (wantsHelp) PrintUsage();
  return true;
}

bool ReadConfigFile(const CommandLine& options, HubSettings& file) {
  const std::string path = options.FindConfigOption();
  // No --config is a success too: `file` then keeps its unset values and the defaults apply later.
  if (path.empty() || LoadConfigFile(path, file)) return true;

  // LoadConfigFile leaves the error text empty when the file could not be opened, and fills it
  // when the content is at fault.
  if (file.error.empty()) {
    std::fprintf(stderr, "Error: could not open --config file \"%s\".\n", path.c_str());
  } else {
    std::fprintf(stderr, "Error: %s\n", file.error.c_str());
  }
  return false;
}

void StartLogFileWhenSet(const CommandLine& options, const HubSettings& file) {
  // The command line wins over the configuration file, here and for the two limits below.
  const std::string path = options.OptionText("--log-file", file.logFile.value_or(""));
  if (path.empty()) return;

  const uint32_t megabytes =
      options.OptionRangedUInt("--log-max-size-mb", 1, kMaxLogSizeMb, file.logMaxSizeMb.value_or(kDefaultLogSizeMb));
  const uint32_t oldFiles =
      options.OptionRangedUInt("--log-max-files", 0, kMaxLogFiles, file.logMaxFiles.value_or(kDefaultLogFiles));
  // Megabytes become bytes: 10 gives 10,485,760. The value is widened to 64 bits before the shift,
  // as 4096 MB would already overflow 32 bits.
  if (!StartLogFile(path, uint64_t{megabytes} << 20, oldFiles)) {
    const auto place = file.places.find("log-file");
    // The configuration file is named only when the path came from there, not from the command
    // line.
    if (options.OptionText("--log-file").empty() && place != file.places.end()) {
      std::fprintf(stderr, "       (log-file is set in config file %s)\n", place->second.c_str());
    }
    // A log file that cannot be started does not end the run: the hub goes on without it.
    return;
  }

  UseOutputColourForErrors();
  Log(LogLevel::info, "logging to \"%s\" too (rotated at %u MB, %u old file(s) kept)", path.c_str(), megabytes,
      oldFiles);
}

void WarnAboutOldWindows() {
  const std::optional<WindowsVersion> version = GetWindowsVersion();
  // Where no Windows version is found, there is nothing to judge and no warning.
  if (const auto warning = version ? WindowsTlsWarning(*version) : std::nullopt) {
    Log(LogLevel::warning, "%s", warning->c_str());
  }
}

}  // namespace

int RunHub(HubContext& hub) {
  // The C standard wants this before any other use of the stream. Unbuffered output shows up at
  // once, even when stdout is a pipe or a file.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  InitConsoleColours();
  if (!StackAdapter::Load()) {
    std::fprintf(stderr, "Error: failed to load the QVR BACnet Stack: %s\n", StackAdapter::LastError().c_str());
    return EXIT_FAILURE;
  }

  const CommandLine& options = hub.commandLine;
  if (AnswerHelpOrVersion(options)) return EXIT_SUCCESS;

  HubSettings file;
  if (!ReadConfigFile(options, file)) return EXIT_FAILURE;
  StartLogFileWhenSet(options, file);
  // Must come before the tools, which read the certificate folder, device and URI from
  // hub.settings.
  if (!ResolveIdentitySettings(options, file, hub.settings)) return EXIT_FAILURE;
  if (const std::optional<int> exitCode = RunOneShotTool(hub)) return *exitCode;
  if (!OpenKeyLogWhenAsked(hub)) return EXIT_FAILURE;
  // Resolved only now, so that a mistake in a setting that only serving needs does not keep a
  // certificate tool from running.
  if (!ResolveServingSettings(options, file, hub.settings)) return EXIT_FAILURE;

  if (!IsBuiltWhole()) return EXIT_FAILURE;
  PrintVersion();
  WarnAboutOldWindows();
  if (!WireHub(hub)) return EXIT_FAILURE;

  RunMainLoop(hub);
  ShutDownHub(hub);
  return EXIT_SUCCESS;
}
