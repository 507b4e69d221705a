#include <cstdio>
#include <cstdlib>

#include "hub/app/HubContext.h"
#include "hub/app/RunHub.h"

std::optional<int> RunOneShotTool(HubContext& hub) {
  const CommandLine& options = hub.commandLine;
  const bool generatesCsr = options.HasSwitch("--generate-csr");
  const bool migratesCerts = options.HasSwitch("--migrate-certs");
  const std::string cariZip = options.OptionText("--import-cari");
  if (generatesCsr + migratesCerts + !cariZip.empty() > 1) {
    std::fputs("Error: use only one of --generate-csr, --import-cari and --migrate-certs.\n", stderr);
    return EXIT_FAILURE;
  }
  return std::nullopt;
}
