#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "hub/certs/Pem.h"

namespace CertStore {

// One CA above the hub's certificate, and the file of the hub's folder that holds it.
struct ChainLink {
  OpenSsl::X509Ptr certificate;
  std::string file;  // "opr-hub.pem", "iss-1.pem" or "iss-2.pem"
};

// The CAs that the hub's certificate leads to, nearest first: through the CAs after it in its own file and those in
// the issuer slots, up to a self-signed root or to the last CA that the hub holds. A one-level CA is one link; a
// root that signs an issuing CA, two. What a device must trust to verify the hub is the last link, when it is a root.
struct HubChain {
  std::vector<ChainLink> links;
  // The roots in the files that the links do not reach. Where the links stop below a CA that the hub lacks, such a
  // root is most likely the one above it, and the missing CA lies between them.
  std::vector<ChainLink> otherRoots;

  bool ReachesRoot() const;
};

HubChain ChainAboveHub(const CertLayout::HubCertPaths& paths);

// The CAs after the first certificate of a PEM text, as a certificate file with its chain holds them.
CertificateList CertificatesAfterFirst(std::string_view text);

// The CAs whose lists the revocation-list file must hold: OpenSSL checks each certificate of a device's chain against
// the list of the CA that issued it, up to the CA that the hub trusts. So every issuer needs one, and every CA after
// the hub's certificate that leads up to an issuer; one above every issuer is not read.
CertificateList CasNeedingLists(const CertificateList& issuers, const CertificateList& hubChain);

// Whether `issuer` signed `certificate`: names and key, not dates or usages.
bool SignedBy(X509* certificate, X509* issuer);

bool IsSelfSigned(X509* certificate);

}  // namespace CertStore
