#pragma once

#include <string>
#include <string_view>

#include "common/OpenSslHandles.h"
#include "hub/certs/CertLayout.h"

// The hub's key, its certificate signing request, and the CARI zip that takes the request to a CA.
namespace CertTool {

inline constexpr char kRequestZipName[] = "hub-cari-request.zip";

// Null when OpenSSL fails.
OpenSsl::KeyPtr GenerateP256Key();

// The names for the hub's certificate in OpenSSL's configuration syntax: localhost, this computer, the URI's host.
bool SubjectAltNames(const std::string& hubUri, std::string& sanText, std::string& error);

// Requests those names, and the use as both TLS server and TLS client.
bool AddHubExtensions(X509_REQ* request, const std::string& sanText);

// As much of a device name as a commonName holds.
std::string_view CommonName(std::string_view deviceName);

// A signed request for the key. Null on failure, with OpenSSL's reason left in its error queue.
OpenSsl::RequestPtr MakeCsr(EVP_PKEY* key, const std::string& deviceName, const std::string& sanText,
                            std::string& error);

// The CARI request for the hub's current certificate signing request. It holds no key. Its notes name the commands
// with `hubOptions` (ToolArguments).
bool BuildCariRequest(const CertLayout::HubCertPaths& paths, std::string& zip, std::string& error,
                      std::string_view hubOptions = {});

}  // namespace CertTool
