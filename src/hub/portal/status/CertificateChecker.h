#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "hub/certs/CertificateNames.h"
#include "hub/certs/RevocationFile.h"
#include "hub/certs/Stage.h"

inline constexpr char kHubCertificateName[] = "hub's certificate";

struct CertificateExpiry {
  std::string name;
  int32_t daysLeft = 0;  // whole days; negative as soon as the end has passed
  std::string expiresOn = "?";
  bool notYetValid = false;
  std::string subject = {};  // on one line, as the revocation lists name their CA: "CN=Site CA"
};

struct CertificateCheck {
  bool chainOk = false;
  std::string problem;                            // why the chain is not valid
  std::vector<CertificateExpiry> expiries;        // of the hub's certificate and the two issuers, as far as installed
  std::optional<CertificateNames> hubNames = {};  // in the hub's certificate, when there is one
  std::string hubIssuer = {};                     // the CA that the hub's certificate names as its issuer, on one line
  // The hub's key could be read, and the hub's certificate is for none of its keys.
  bool certificateForAnotherKey = false;
  // The hub's request is for its key: with the above, a new key and request wait for signing.
  bool requestForKey = false;
  // Why the hub's encrypted key stays locked, when that is why the chain could not be checked.
  std::string keyLocked = {};
  // The lists of the revocation-list file for each CA of the issuer files; empty without that file.
  CertStore::IssuerRevocation revocation = {};
};

// Validates the installed certificates. Every open status page asks every few seconds, on the thread that relays,
// so a result is kept for a while unless a file changes.
class CertificateChecker {
 public:
  explicit CertificateChecker(CertStore::Stage& stage, CertStore::StageClocks clocks = {})
      : stage_(stage), clocks_(std::move(clocks)) {}

  const CertificateCheck& CheckHubCertificates(const CertLayout::HubCertPaths& paths);

 private:
  CertificateCheck Examine(const CertLayout::HubCertPaths& paths);

  CertStore::Stage& stage_;
  CertStore::StageClocks clocks_;
  CertificateCheck cached_;
  std::string cachedKey_;  // empty while there is nothing to reuse
  std::chrono::steady_clock::time_point cachedAt_;
};
