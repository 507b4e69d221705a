#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hub/certs/CertLayout.h"

// The command-line tools that run instead of the hub. Each reports on standard output, prints its failures on standard
// error, and tells whether it succeeded.
namespace CertTool {

// --generate-csr: makes the hub's key and request, unless it has them, and packs the request for a CA. `hubOptions`
// go into the commands that its readme and its report name (ToolArguments). A `hubUri` given by the operator that the
// kept request does not name fails the tool.
bool GenerateCsr(const std::string& certDir, uint32_t deviceInstance, const std::string& deviceName,
                 const std::string& hubUri, const std::string& hubOptions = {}, bool hubUriGiven = false);

// --import-cari: installs a CA's response. The key's password must have been loaded. It warns when the certificate
// does not name the host of `dialledUri`, the URI that devices are told to dial. A response that stops the hub from
// trusting an issuer is installed only when `replaceIssuers` is set or the user agrees on a terminal.
bool ImportCari(const CertLayout::HubCertPaths& paths, const std::string& zipPath, const std::string& dialledUri = {},
                bool replaceIssuers = false);

// Whether --import-cari would install the response, by its checks, without writing anything. `reason` says why not.
bool WouldImportCari(const CertLayout::HubCertPaths& paths, std::string_view zip, std::string& reason);

// --migrate-certs: copies the files of an older layout into a new CARI tree, which appears whole or not at all.
bool MigrateCerts(const std::string& folder, uint32_t deviceInstance, const std::string& hubOptions = {});

}  // namespace CertTool
