#include "hub/app/Service.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/Product.h"
#include "common/Text.h"
#include "hub/app/CommandLine.h"
#include "platform/Process.h"
#include "platform/ServiceManager.h"

namespace {

constexpr char kServiceName[] = "BACnetSCHub";
constexpr char kServiceDescription[] =
    "BACnet Secure Connect hub built on the QVR BACnet Stack. See the manual for configuration.";
constexpr std::chrono::seconds kRestartDelay{5};
constexpr std::chrono::seconds kStopTimeout{10};

std::atomic<bool> stopRequested = false;
bool serviceMode = false;

void RequestStop(int) { stopRequested = true; }

/// The service manager's stop and shutdown requests arrive as a signal.
void ServiceControlHandler(int signalNumber) {
  ServiceManager::ReportStopPending();
  RequestStop(signalNumber);
}

int ServiceMain(const std::function<int()>& hubBody) {
  SetStopSignalHandler(ServiceControlHandler);
  ServiceManager::ReportRunning();
  return hubBody();
}

std::string FirstConfigPath(const CommandLine& options) {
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
  const std::filesystem::path config = FullPath(FirstConfigPath(options));
  if (config.empty()) return;

  options.ReplaceValues("--config", config);
  std::error_code ignored;  // Opening the file will report a folder that is not there.
  std::filesystem::current_path(config.parent_path(), ignored);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  return EXIT_FAILURE;
}

int FailToOpenManager(std::error_code error) {
  return Fail(
      Format("could not open the Service Control Manager (error %d). Run this from an Administrator command prompt.",
             error.value()));
}

int InstallService(const CommandLine& options) {
  ServiceManager::Registration service{.name = kServiceName,
                                       .displayName = kProgramDisplayName,
                                       .description = kServiceDescription,
                                       .program = OwnProgramPath(),
                                       .arguments = {"--service"},
                                       .restartDelay = kRestartDelay,
                                       .stopTimeout = kStopTimeout};
  if (service.program.empty()) return Fail("could not find this program's own path.");

  std::string commandLine = Format("\"%s\" --service", service.program.c_str());
  if (const std::string config = FirstConfigPath(options); config.empty()) {
    std::fprintf(stderr,
                 "Warning: no --config given; the service will run with the built-in defaults and ./certs relative to "
                 "%s.\n",
                 service.program.c_str());
  } else {
    const std::string fullPath = FullPath(config);
    if (fullPath.empty()) return Fail(Format("could not resolve --config \"%s\".", config.c_str()));
    service.arguments.insert(service.arguments.end(), {"--config", fullPath});
    commandLine += Format(" --config \"%s\"", fullPath.c_str());
  }

  if (const std::error_code error = ServiceManager::Open()) return FailToOpenManager(error);
  if (const std::error_code error = ServiceManager::Create(service)) {
    return Fail(Format("could not create the service (error %d%s).", error.value(),
                       error == std::errc::file_exists ? ": it is already installed - --uninstall-service first" : ""));
  }
  std::printf("Installed the \"%s\" service: %s\nStart it with: %s start %s\n", kServiceName, commandLine.c_str(),
              ServiceManager::kControlProgram, kServiceName);
  return EXIT_SUCCESS;
}

int UninstallService() {
  if (const std::error_code error = ServiceManager::Open()) return FailToOpenManager(error);
  if (const std::error_code error = ServiceManager::Find(kServiceName)) {
    return Fail(Format("the \"%s\" service is not installed (error %d).", kServiceName, error.value()));
  }
  ServiceManager::StopAndWait(kServiceName);
  if (const std::error_code error = ServiceManager::Delete(kServiceName)) {
    return Fail(Format("could not remove the service (error %d).", error.value()));
  }
  std::printf("Removed the \"%s\" service.\n", kServiceName);
  return EXIT_SUCCESS;
}

}  // namespace

std::optional<int> ServiceCommands(const CommandLine& options) {
  if (options.HasSwitch("--install-service")) return InstallService(options);
  if (options.HasSwitch("--uninstall-service")) return UninstallService();
  return std::nullopt;
}

int RunAsServiceOrConsole(CommandLine& options, const std::function<int()>& hubBody) {
  SetStopSignalHandler(RequestStop);
  if (!options.HasSwitch("--service")) return hubBody();

  serviceMode = true;
  MoveToConfigFolder(options);
  if (const std::error_code error = ServiceManager::ConnectAsService()) {
    return Fail(Format(
        "--service is only for the Windows Service Control Manager (error %d). Install it with --install-service.",
        error.value()));
  }
  return ServiceMain(hubBody);
}

bool StopRequested() { return stopRequested; }

bool IsServiceMode() { return serviceMode; }
