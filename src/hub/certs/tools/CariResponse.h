#pragma once

#include <openssl/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/OpenSslHandles.h"
#include "hub/certs/CertLayout.h"

namespace CertTool {

// A CA's response that passed its checks: what to install, and what to show about the hub's new certificate.
struct ResponseFiles {
  std::string certificatePem;           // the hub's, then the CAs that lead from it to the first issuer, if any
  std::vector<std::string> issuerPems;  // one or two, the signer first; each may hold a root after its CA
  std::string zipName;                  // the zip entry that held the certificate
  std::string subject;
  std::string issuedBy;
  std::string expires;
  std::string sha256Fingerprint;
};

// The keys that a certificate for the hub may be for: its key and its pending key, or, when it can read neither, the
// key of its request.
struct HubKeys {
  OpenSsl::KeyPtr current;
  OpenSsl::KeyPtr pending;
  OpenSsl::KeyPtr request;
};

HubKeys LoadHubKeys(const CertLayout::HubCertPaths& paths);

// Which of the hub's keys a certificate is for: "current", "pending", or "request" when the hub has no key it can read
// but a request for this one; null when none.
const char* HubKeyOf(const HubKeys& keys, const X509* certificate);
const char* HubKeyOf(const CertLayout::HubCertPaths& paths, const X509* certificate);

// How a refusal begins when the zip holds the hub's certificate where the CA's belongs, or under another name.
inline constexpr char kMisplacedCertificates[] = "the zip's certificates are in the wrong places:";

// What to do then: the zip holds what the hub needs, and needs no new certificate from the CA.
inline constexpr char kMisplacedCertificatesFix[] =
    "Make the zip again with each certificate in its place (the commands are at the end of the manual's \"A CA of your "
    "own, made with openssl\", in section 3), or ask the CA to.";

// How a refusal begins when no issuer in the zip is the CA that the hub's certificate leads to: the zip lacks a
// certificate, and the CA need sign nothing new.
inline constexpr char kIssuerMissing[] = "no issuer certificate in the zip signed";

// How a refusal ends when no certificate in the zip is for the hub's keys: only then is it another request's.
inline constexpr char kForAnotherRequest[] = " - the response is for another request";

// Whether a refusal of CheckResponse is of a zip with its certificates in the wrong places, or all of them one folder
// too deep or too shallow.
bool IsMisplacedResponse(std::string_view reason);

// What to do about a response that CheckResponse, or the install's check of its files, refused for `reason`.
std::string ResponseRefusalFix(std::string_view reason);
// The step that a refusal's own text does not already give, where one is known for its kind; else empty.
std::string ResponseRefusalNextStep(std::string_view reason);

// Checks a CARI response against the hub's keys (or, without one, its request). Writes nothing.
bool CheckResponse(const CertLayout::HubCertPaths& paths, std::string_view zip, ResponseFiles& files,
                   std::string& error);

}  // namespace CertTool
