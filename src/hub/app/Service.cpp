/*
 * Installs and removes the hub's systemd service, and runs the hub's body either as that service
 * or from a console. ServiceCommands deals with the two one-time commands, and
 * RunAsServiceOrConsole sets the signal handlers and the working folder before it calls the body.
 * An install gathers a Registration, checks it against the system and the configuration file, and
 * only then changes anything. The signal handlers and the main loop share one flag, which is set
 * on a stop and read through StopRequested.
 */
#include "hub/app/Service.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "common/Product.h"
#include "common/Text.h"
#include "hub/app/CommandLine.h"
#include "hub/app/HubSettings.h"
#include "hub/app/ServiceFolders.h"
#include "platform/Process.h"
#include "platform/ServiceManager.h"

namespace {

// Install and uninstall find the service by this name. If it changed, a service installed under
// the old name would no longer be found here.
constexpr char kServiceName[] = "BACnetSCHub";
/// The system user, and its group, that the service runs as.
constexpr char kServiceUser[] = "bacnet-sc-hub";
constexpr char kServiceDescription[] =
    "BACnet Secure Connect hub built on the QVR BACnet Stack. See the manual for configuration.";
constexpr std::chrono::seconds kRestartDelay{5};
constexpr std::chrono::seconds kStopTimeout{10};

// Written from a signal handler while the hub runs, hence atomic. Nothing sets it back, so a stop
// that arrives early is still seen when the main loop first looks.
std::atomic<bool> stopRequested = false;
// Set once before the hub's body runs and only read after that, so it needs no atomic.
bool serviceMode = false;

void RequestStop(int) { stopRequested = true; }

/// The service manager's stop and shutdown requests arrive as a signal.
void ServiceControlHandler(int signalNumber) {
  // The manager is told before the flag is set, and so before the main loop can begin to shut
  // down.
  ServiceManager::ReportStopPending();
  RequestStop(signalNumber);
}

// Replaces the plain RequestStop handler that RunAsServiceOrConsole set first. A stop that came
// before this point was recorded, but not reported to the manager.
int ServiceMain(const std::function<int()>& hubBody) {
  // The unit restarts only a hub that failed, so a stop by SIGHUP would leave the site without one.
  SetStopSignalHandler(ServiceControlHandler, HangUp::ignored);
  // Reported before the body has read its settings or opened a port, so a hub that fails at its
  // start shows as one that ran and ended with an error code.
  ServiceManager::ReportRunning();
  return hubBody();
}

std::string FirstConfigPath(const CommandLine& options) {
  // Takes the first value that is not empty; later ones are ignored here.
  for (const std::string& path : options.OptionValues("--config")) {
    if (!path.empty()) return path;
  }
  return {};
}

/// Empty when the path cannot be resolved.
std::filesystem::path FullPath(const std::string& path) {
  std::error_code error;
  return std::filesystem::absolute(path, error);
}

void MoveToConfigFolder(CommandLine& options) {
  // Resolved while the working folder is still the one that the path was given for.
  const std::filesystem::path config = FullPath(FirstConfigPath(options));
  if (config.empty()) return;

  // After the move, a relative "conf/hub.conf" would be looked for as conf/conf/hub.conf, so the
  // option now holds the absolute path.
  options.ReplaceValues("--config", config);
  std::error_code ignored;  // Opening the file will report a folder that is not there.
  std::filesystem::current_path(config.parent_path(), ignored);
}

// Prints and returns the failure code, so that a caller can report and leave in one statement. The
// code is not zero, which is why `if (const int failed = ...)` works as a test.
int Fail(const std::string& message) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  return EXIT_FAILURE;
}

std::string JoinedFolders(const std::vector<std::string>& folders) {
  std::string joined;
  for (const std::string& folder : folders) joined += (joined.empty() ? "" : " and ") + folder;
  return joined;
}

/// Whether the manager runs this system's services, and whether this user may change them.
int FailUnlessManagerIsThere() {
  // The ServiceManager calls return an error code, so a true condition means failure. The manager
  // is looked for before the rights are checked, as running with sudo would not help where systemd
  // is not in charge.
  if (ServiceManager::CheckRunning()) {
    return Fail(
        Format("this computer's services are not run by systemd (\"%s show\" could not reach it), so the hub "
               "cannot be installed as a service here. Start it from the service manager that this computer "
               "uses, or from a shell.",
               ServiceManager::kControlProgram));
  }
  if (const std::error_code error = ServiceManager::CheckMayChange()) {
    return Fail(Format("cannot write to %s (error %d: %s). Run this as root, e.g. with sudo.",
                       ServiceManager::UnitFolder().c_str(), error.value(), std::strerror(error.value())));
  }
  return EXIT_SUCCESS;
}

/// The configuration file must stay read-only to the service's user, so only its group gets to read it.
std::error_code LetServiceReadConfig(const std::string& config) {
  struct stat status;
  // A file that everyone may read, as with mode 0644, is left alone, while one with 0640 goes on
  // to get its group right. If stat fails, the call below is still made, and its error is what the
  // operator sees.
  if (config.empty() || (stat(config.c_str(), &status) == 0 && (status.st_mode & S_IROTH))) return {};
  return ServiceManager::LetGroupRead(config, kServiceUser);
}

/// The folders above the service's files are the operator's: the install changes none of them.
std::string AccessRefusal(const ServiceFolders& folders) {
  for (const ServiceFolders::Access& needed : folders.Needed()) {
    // No error means that access is there. The first folder or file that is refused ends the
    // search, so the operator hears of one at a time.
    if (!ServiceManager::CheckUserMayAccess(kServiceUser, needed.path, needed.mode)) continue;
    // The verb is a C string: without the string_view, == would compare addresses instead of text.
    const bool reads = std::string_view(needed.verb) == "read";
    const std::string remedy =
        reads ? Format("Let the group \"%s\" read it, or put it in the certificate folder.", kServiceUser)
              : "Let other users pass through it and the folders above it (chmod o+x), or choose a folder that they "
                "may enter.";
    return Format("the user \"%s\" could not %s %s, which other users may not, so the service could not start. %s",
                  kServiceUser, needed.verb, needed.path.c_str(), remedy.c_str());
  }
  return {};
}

/// Creates the service's user and gives it its folders.
int PrepareServiceUser(const ServiceFolders& folders) {
  // The user has to exist before folders can be handed to it or its group allowed to read the
  // configuration file.
  if (const std::error_code error = ServiceManager::CreateSystemUser(kServiceUser, kProgramDisplayName)) {
    return Fail(Format("could not create the system user \"%s\" (error %d).", kServiceUser, error.value()));
  }
  for (const std::string& folder : folders.Writable()) {
    if (const std::error_code error = ServiceManager::HandOverFolder(folder, kServiceUser)) {
      return Fail(
          Format("could not give %s to the user \"%s\" (error %d).", folder.c_str(), kServiceUser, error.value()));
    }
  }
  if (const std::error_code error = LetServiceReadConfig(folders.config)) {
    return Fail(Format("could not let the user \"%s\" read %s (error %d).", kServiceUser, folders.config.c_str(),
                       error.value()));
  }
  return EXIT_SUCCESS;
}

/// Everything is checked before the first change: the user, the folders' owner and the unit.
int RegisterService(ServiceManager::Registration& service, const ServiceFolders& folders,
                    const std::string& commandLine) {
  // These refusals come from the folders and settings alone and need no service user yet.
  if (const std::string refusal = folders.Refusal(); !refusal.empty()) return Fail(refusal);
  if (const std::string refusal = AccessRefusal(folders); !refusal.empty()) return Fail(refusal);
  // The service takes its ports from the configuration file alone; the hub would refuse one for both at every start.
  if (folders.ports.size() == 2 && folders.ports[0] == folders.ports[1]) {
    return Fail(
        Format("the web server (http-port) and BACnet/SC (sc-port) are both set to port %u in %s; each needs a "
               "port of its own. Change one of them.",
               folders.ports[0], folders.config.c_str()));
  }
  // Filled in before CheckFits and Create, which both take the registration as a whole.
  service.writableFolders = folders.Writable();
  service.readFiles = folders.Read();
  service.bindsPrivilegedPort = folders.BindsPrivilegedPort();
  // Find gives an error when there is no such service, which is the good case here. Only then is
  // the registration checked; otherwise the result is made to say that the service exists.
  std::error_code error = ServiceManager::Find(kServiceName) ? ServiceManager::CheckFits(service)
                                                             : std::make_error_code(std::errc::file_exists);
  if (!error) {
    // PrepareServiceUser has printed its own message, so its code is passed on without a second
    // one.
    if (const int failed = PrepareServiceUser(folders)) return failed;
    error = ServiceManager::Create(service);
  }
  // Reached with an error from the existence test, from CheckFits or from Create. An installed
  // service gives file_exists, which is 17 on Linux, and adds the hint to uninstall first.
  if (error) {
    return Fail(Format("could not create the service (error %d%s).", error.value(),
                       error == std::errc::file_exists ? ": it is already installed - --uninstall-service first" : ""));
  }
  std::printf(
      "Installed the \"%s\" service: %s\nIt runs as the user \"%s\", who may write only to %s.\n"
      "Start it with: %s start %s\n",
      kServiceName, commandLine.c_str(), kServiceUser, JoinedFolders(folders.Writable()).c_str(),
      ServiceManager::kControlProgram, kServiceName);
  return EXIT_SUCCESS;
}

int InstallService(const CommandLine& options) {
  ServiceManager::Registration service{.name = kServiceName,
                                       .displayName = kProgramDisplayName,
                                       .description = kServiceDescription,
                                       .program = OwnProgramPath(),
                                       .arguments = {"--service"},
                                       .restartDelay = kRestartDelay,
                                       .stopTimeout = kStopTimeout,
                                       .user = kServiceUser,
                                       .writableFolders = {},
                                       .readFiles = {},
                                       .bindsPrivilegedPort = false};
  if (service.program.empty()) return Fail("could not find this program's own path.");

  // This text is only for the message at the end; systemd gets service.arguments. An option added
  // to one must be added to the other, or the message would show a command that is not the one
  // installed.
  std::string commandLine = Format("\"%s\" --service", service.program.c_str());
  std::string fullPath;
  if (const std::string config = FirstConfigPath(options); config.empty()) {
    std::fprintf(stderr,
                 "Warning: no --config given; the service will run with the built-in defaults and ./certs relative to "
                 "%s.\n",
                 service.program.c_str());
  } else {
    fullPath = FullPath(config);
    // The path is stored in absolute form, since the service does not start in the folder where
    // the install was run.
    if (fullPath.empty()) return Fail(Format("could not resolve --config \"%s\".", config.c_str()));
    service.arguments.insert(service.arguments.end(), {"--config", fullPath});
    commandLine += Format(" --config \"%s\"", fullPath.c_str());
  }

  if (const int failed = FailUnlessManagerIsThere()) return failed;
  HubSettings file;
  // The file is read at install time because the service's folders and ports, which decide its
  // rights, come from it. A file with errors thus stops the install instead of the first start.
  if (!fullPath.empty() && !LoadConfigFile(fullPath, file)) {
    return Fail(file.error.empty() ? Format("could not open --config file \"%s\".", fullPath.c_str()) : file.error);
  }
  return RegisterService(service, ServiceFolders::Resolve(service.program, fullPath, file), commandLine);
}

int UninstallService() {
  if (const int failed = FailUnlessManagerIsThere()) return failed;
  // Here an error from Find means that there is nothing to remove, the opposite of its use in
  // RegisterService.
  if (const std::error_code error = ServiceManager::Find(kServiceName)) {
    return Fail(Format("the \"%s\" service is not installed (error %d).", kServiceName, error.value()));
  }
  // The service is stopped first, so that it is not removed while its hub still runs.
  ServiceManager::StopAndWait(kServiceName);
  if (const std::error_code error = ServiceManager::Delete(kServiceName)) {
    return Fail(Format("could not remove the service (error %d).", error.value()));
  }
  std::printf("Removed the \"%s\" service.\n", kServiceName);
  return EXIT_SUCCESS;
}

}  // namespace

std::optional<int> ServiceCommands(const CommandLine& options) {
  // With both switches given, the install is done and the other is ignored. No value means that
  // neither was asked for and the program goes on.
  if (options.HasSwitch("--install-service")) return InstallService(options);
  if (options.HasSwitch("--uninstall-service")) return UninstallService();
  return std::nullopt;
}

int RunAsServiceOrConsole(CommandLine& options, const std::function<int()>& hubBody) {
  const bool service = options.HasSwitch("--service");
  // Set before anything else, so that a stop during the start is recorded. A console run also ends
  // when its terminal hangs up.
  SetStopSignalHandler(RequestStop, service ? HangUp::ignored : HangUp::stops);
  if (!service) return hubBody();

  // Must be set before the body runs: UnlockKeyAndImport, for one, passes it on when it loads the
  // key's password.
  serviceMode = true;
  // Done before the body reads any setting, so that relative paths such as the certificate folder
  // are found from the configuration file's folder.
  MoveToConfigFolder(options);
  if (const std::error_code error = ServiceManager::ConnectAsService()) {
    return Fail(Format(
        "--service is only for the systemd unit that --install-service writes (error %d). Start the hub without it.",
        error.value()));
  }
  return ServiceMain(hubBody);
}

bool StopRequested() { return stopRequested; }

bool IsServiceMode() { return serviceMode; }
