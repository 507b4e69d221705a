#pragma once

#include <openssl/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "hub/certs/CertLayout.h"

namespace CertTool {

// A CA's response that passed its checks: what to install, and what to show about the hub's new certificate.
struct ResponseFiles {
  std::string certificatePem;
  std::vector<std::string> issuerPems;  // one or two, the signer first
  std::string zipName;                  // the zip entry that held the certificate
  std::string subject;
  std::string issuedBy;
  std::string expires;
  std::string sha256Fingerprint;
};

// Which of the hub's keys a certificate is for: "current", "pending", or "request" when the hub has no key it can read
// but a request for this one; null when none.
const char* HubKeyOf(const CertLayout::HubCertPaths& paths, const X509* certificate);

// Checks a CARI response against the hub's keys (or, without one, its request). Writes nothing.
bool CheckResponse(const CertLayout::HubCertPaths& paths, std::string_view zip, ResponseFiles& files,
                   std::string& error);

}  // namespace CertTool
