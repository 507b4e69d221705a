#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "hub/certs/CertificateNames.h"
#include "hub/certs/RefusalCause.h"
#include "hub/certs/RevocationFile.h"
#include "hub/certs/Stage.h"
#include "hub/certs/Validation.h"

inline constexpr char kHubCertificateName[] = "hub's certificate";

// Whether either issuer file holds something: the hub trusts the CAs of both, and serves with one of them alone.
bool HasIssuerFile(const CertLayout::HubCertPaths& paths);

// Whether the hub may not read one of the files that it serves with, though they are there. An issuer file beside
// another that the hub reads is not one of them: see `UnreadIssuer`.
bool AnyHubFileDenied(const CertLayout::HubCertPaths& paths);

struct CertificateExpiry {
  std::string name;
  int32_t daysLeft = 0;  // whole days; negative as soon as the end has passed
  std::string expiresOn = "?";
  bool notYetValid = false;
  std::string subject = {};     // on one line, as the revocation lists name their CA: "CN=Site CA"
  std::string validFrom = "?";  // as a time of day in UTC: "2027-Mar-05 09:14 UTC"
};

struct CertificateCheck {
  bool chainOk = false;
  std::string problem;                            // why the chain is not valid
  std::vector<CertificateExpiry> expiries;        // of the hub's certificate and the two issuers, as far as installed
  std::optional<CertificateNames> hubNames = {};  // in the hub's certificate, when there is one
  std::string hubIssuer = {};                     // the CA that the hub's certificate names as its issuer, on one line
  // The hub's key could be read, and the hub's certificate is for none of its keys.
  bool certificateForAnotherKey = false;
  // Where the certificate of the hub's key lies in opr-hub.pem when another comes before it, counting from 1 (TLS
  // sends the first as the hub's); 0 otherwise. The first one's subject, on one line.
  size_t hubCertificatePlace = 0;
  std::string firstInHubFile = {};
  // The hub's request is for its key: with the above, a new key and request wait for signing.
  bool requestForKey = false;
  // Why the hub's encrypted key stays locked, when that is why the chain could not be checked.
  std::string keyLocked = {};
  // An issuer file that holds no certificate the hub can use, while the other one serves: the hub trusts the CA of
  // the other alone, as its trust bundle leaves out what it cannot read. Empty otherwise.
  std::string unusableIssuer = {};  // the file
  std::string unusableIssuerReason = {};
  // The files as they are now (CertLayout::TlsFilesDigest), to hold against those that TLS was set up from.
  std::string filesDigest = {};
  // The lists of the revocation-list file for each CA of the issuer files; empty without that file.
  CertStore::IssuerRevocation revocation = {};
  // Why a certificate of the chain failed verification, from which the advice is chosen; none for other problems.
  CertStore::RefusalCause cause = CertStore::RefusalCause::none;
  // The issuer File that holds no certificate the hub can use, when that is why the chain is not valid; 0 otherwise.
  uint32_t unusableIssuerFile = 0;
};

// Validates the installed certificates. Every open status page asks every few seconds, on the thread that relays,
// so a result is kept for a while unless a file changes, or the clock passes a start or an end of a certificate's
// validity, or goes back before one.
class CertificateChecker {
 public:
  explicit CertificateChecker(CertStore::Stage& stage, CertStore::StageClocks clocks = {})
      : stage_(stage), clocks_(std::move(clocks)) {}

  const CertificateCheck& CheckHubCertificates(const CertLayout::HubCertPaths& paths);

 private:
  // Narrows the times between which the result holds as it reads the certificates.
  CertificateCheck Examine(const CertLayout::HubCertPaths& paths, std::chrono::system_clock::time_point wall);
  void CheckWithoutUnusableIssuer(CertificateCheck& check, const CertStore::StageFault& fault);

  CertStore::Stage& stage_;
  CertStore::StageClocks clocks_;
  CertificateCheck cached_;
  std::string cachedKey_;  // empty while there is nothing to reuse
  std::chrono::steady_clock::time_point cachedAt_;
  // The times between which no certificate of the files began or ended its validity: the result holds only there.
  std::chrono::system_clock::time_point unchangedFrom_;
  std::chrono::system_clock::time_point unchangedUntil_;
  // The revocation lists as last judged, and the state of the files that they were judged from.
  CertStore::IssuerRevocation revocation_;
  std::string revocationInputs_;
};
