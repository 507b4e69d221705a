#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/app/OwnNames.h"
#include "hub/app/RunHub.h"
#include "hub/app/Service.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/inspect/CertInspect.h"
#include "hub/certs/tools/CertTools.h"
#include "hub/certs/tools/ToolOutput.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace {

int ExitCode(bool succeeded) { return succeeded ? EXIT_SUCCESS : EXIT_FAILURE; }

// A zip that a file manager unpacked on its way is a folder: the tools take the zip itself.
bool RefuseFolder(const std::string& path) {
  if (!IsFolder(path)) return false;
  const bool holdsTree = IsFolder(path + "/cert1");
  CertTool::PrintError(
      "\"%s\" is a folder; give a file.%s", path.c_str(),
      holdsTree ? Format(" It holds a cert1/ folder, as an unpacked CARI zip does: pack it again, with cd %s && "
                         "python3 -m zipfile -c ../response.zip cert1 (or zip -r ../response.zip cert1), and give "
                         "the zip.",
                         ShellWord(path).c_str())
                      .c_str()
                : "");
  return true;
}

bool PrintInspection(const CommandLine& options, const EffectiveSettings& settings, const std::string& path) {
  std::string octets;
  if (RefuseFolder(path)) return false;
  if (!ReadWholeFile(path, octets)) return CertTool::PrintError("could not read \"%s\".", path.c_str());
  const CertLayout::HubCertPaths paths = CertLayout::Detect(settings.certDir, settings.deviceInstance);
  bool failed = false;
  const CertFolderProblem missing = FindCertFolderProblem(options, settings);
  const std::string report = CertInspect::InspectFileReport(
      octets, path, paths, failed,
      {.dialledUri = DefaultHubUri(settings),
       .hubOptions = HubOptions(settings),
       // A file looked at with no hub folder in sight, and none named, is only described.
       .missingFolder = missing.named ? missing.problem : "",
       .missingFolderFix = missing.fix});
  std::fwrite(report.data(), 1, report.size(), stdout);
  return !failed;
}

bool UnlockKeyAndImport(const CommandLine& options, const EffectiveSettings& settings, const std::string& zipPath,
                        bool replaceIssuers) {
  if (const CertFolderProblem missing = FindCertFolderProblem(options, settings); !missing.problem.empty()) {
    return CertTool::PrintError("%s. %s", missing.problem.c_str(), missing.fix.c_str());
  }
  const CertLayout::HubCertPaths paths = CertLayout::Detect(settings.certDir, settings.deviceInstance);
  if (std::string message; !LoadHubKeyPassword(paths.key, settings.keyPassword, !IsServiceMode(), message)) {
    return CertTool::PrintError("%s", message.c_str());
  }
  if (RefuseFolder(zipPath)) return false;
  // A file that is no response is told what it is and where it goes, rather than only that it is no zip.
  if (std::string octets; ReadWholeFile(zipPath, octets)) {
    if (const CertInspect::FilePlace place = CertInspect::WhereFileGoes(octets, paths); !place.what.empty()) {
      return CertTool::PrintError(
          "\"%s\" is %s, not a CA's response zip. %s --import-cari takes the zip that your Certificate Authority "
          "sends back for this hub's request.",
          zipPath.c_str(), place.what.c_str(), place.where.c_str());
    }
  }
  return CertTool::ImportCari(paths, zipPath, DefaultHubUri(settings), replaceIssuers);
}

}  // namespace

std::optional<int> RunOneShotTool(HubContext& hub) {
  const CommandLine& options = hub.commandLine;
  if (const std::string path = options.OptionText("--inspect"); !path.empty()) {
    return ExitCode(PrintInspection(options, hub.settings, path));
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
    if (const CertFolderProblem missing = FindCertFolderProblem(options, settings); !missing.problem.empty()) {
      return ExitCode(
          CertTool::PrintError("%s - nothing to migrate. %s", missing.problem.c_str(), missing.fix.c_str()));
    }
    return ExitCode(CertTool::MigrateCerts(settings.certDir, settings.deviceInstance, HubOptions(settings)));
  }
  if (!cariZip.empty()) {
    return ExitCode(UnlockKeyAndImport(options, settings, cariZip, options.HasSwitch("--replace-issuers")));
  }
  if (generatesCsr) {
    // A new key beside a tree that is there would be a second identity, for which the CA would be asked in vain.
    if (const CertFolderProblem missing = FindCertFolderProblem(options, settings);
        !missing.problem.empty() && IsFolder(settings.certDir)) {
      return ExitCode(CertTool::PrintError("%s. Nothing was made.", missing.problem.c_str()));
    }
    const bool hadKey = PathExists(CertLayout::Detect(settings.certDir, settings.deviceInstance).key);
    const bool made =
        CertTool::GenerateCsr(settings.certDir, settings.deviceInstance, settings.deviceName,
                              CertificateHubUri(settings), HubOptions(settings), !settings.certHubUri.empty());
    // Said last, where it is read: the request is made all the same, as the address may lead here from elsewhere.
    if (made && !settings.certHubUri.empty()) {
      for (const std::string& warning : CertHubUriWarnings(settings, !hadKey)) {
        // Each line of it is a warning in the log file, as the adapters that it lists are part of it.
        Print(LogLevel::warning, stdout, "\nWarning: %s\n", warning.c_str());
      }
    }
    return ExitCode(made);
  }
  return std::nullopt;
}
