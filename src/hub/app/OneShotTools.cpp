#include <cstdio>
#include <cstdlib>

#include "hub/app/HubContext.h"
#include "hub/app/OwnNames.h"
#include "hub/app/RunHub.h"
#include "hub/app/Service.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/inspect/CertInspect.h"
#include "hub/certs/tools/CertTools.h"
#include "hub/certs/tools/ToolOutput.h"
#include "platform/FileReading.h"

namespace {

int ExitCode(bool succeeded) { return succeeded ? EXIT_SUCCESS : EXIT_FAILURE; }

bool PrintInspection(const EffectiveSettings& settings, const std::string& path) {
  std::string octets;
  if (!ReadWholeFile(path, octets)) return CertTool::PrintError("could not read \"%s\".", path.c_str());
  const CertLayout::HubCertPaths paths = CertLayout::Detect(settings.certDir, settings.deviceInstance);
  bool failed = false;
  const std::string report =
      CertInspect::InspectFileReport(octets, path, paths, failed, {DefaultHubUri(settings), HubOptions(settings)});
  std::fwrite(report.data(), 1, report.size(), stdout);
  return !failed;
}

bool UnlockKeyAndImport(const EffectiveSettings& settings, const std::string& zipPath) {
  const CertLayout::HubCertPaths paths = CertLayout::Detect(settings.certDir, settings.deviceInstance);
  if (std::string message; !LoadHubKeyPassword(paths.key, settings.keyPassword, !IsServiceMode(), message)) {
    return CertTool::PrintError("%s", message.c_str());
  }
  return CertTool::ImportCari(paths, zipPath, DefaultHubUri(settings));
}

}  // namespace

std::optional<int> RunOneShotTool(HubContext& hub) {
  const CommandLine& options = hub.commandLine;
  if (const std::string path = options.OptionText("--inspect"); !path.empty()) {
    return ExitCode(PrintInspection(hub.settings, path));
  }

  const bool generatesCsr = options.HasSwitch("--generate-csr");
  const bool migratesCerts = options.HasSwitch("--migrate-certs");
  const std::string cariZip = options.OptionText("--import-cari");
  if (generatesCsr + migratesCerts + !cariZip.empty() > 1) {
    std::fputs("Error: use only one of --generate-csr, --import-cari and --migrate-certs.\n", stderr);
    return EXIT_FAILURE;
  }

  const EffectiveSettings& settings = hub.settings;
  if (migratesCerts) {
    return ExitCode(CertTool::MigrateCerts(settings.certDir, settings.deviceInstance, HubOptions(settings)));
  }
  if (!cariZip.empty()) return ExitCode(UnlockKeyAndImport(settings, cariZip));
  if (generatesCsr) {
    return ExitCode(CertTool::GenerateCsr(settings.certDir, settings.deviceInstance, settings.deviceName,
                                          CertificateHubUri(settings), HubOptions(settings),
                                          !settings.certHubUri.empty()));
  }
  return std::nullopt;
}
