#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hub/certs/Stage.h"

// Changes that are staged, validated and committed in one call, and leave nothing of their own staged. Rebuilding the
// trust bundle and reloading TLS are left to the caller.
namespace CertStore {

enum class InstallStatus {
  installed,
  changeWaiting,  // a change made over BACnet is staged, and the two must not mix
  unusable,       // the hub could not run with these files
  nothingSaved,
  completesAtNextStart,  // the change is decided, but not all of it is in place yet
};

// Whether `InstallFiles` would install the set, by the same checks; `installed` means it would. Writes nothing.
InstallStatus CheckFiles(Stage& stage, const std::string& certificatePem, const std::vector<std::string>& issuerPems,
                         std::string& message);

// Installs the hub's certificate with its issuers, the signer first. A single issuer fills both issuer Files.
InstallStatus InstallFiles(Stage& stage, const std::string& certificatePem, const std::vector<std::string>& issuerPems,
                           std::string& message);

// Installs one File, which must fit the installed content of the others.
InstallStatus InstallUpload(Stage& stage, uint32_t file, std::string_view content, std::string& message);

}  // namespace CertStore
