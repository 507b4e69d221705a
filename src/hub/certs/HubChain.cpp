/*
 * Follows signatures upward from the hub's certificate to put the CAs above it in order, and picks
 * the CAs whose revocation lists are needed by walking toward given issuers. ChainAboveHub gathers
 * the candidates once and moves each match out of that pool, so the roots left in it are the ones
 * the walk did not use. Both walks rest on the same signature tests, which leave OpenSSL's error
 * queue empty.
 */
#include "hub/certs/HubChain.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>

#include "platform/FileReading.h"

namespace CertStore {
namespace {

// Longer than any site's CA; it bounds the walk through files that might name each other.
constexpr size_t kMostLinks = 8;

std::vector<ChainLink> Candidates(const CertLayout::HubCertPaths& paths, CertificateList& own) {
  std::vector<ChainLink> candidates;
  own = FindPemCertificates(ReadWholeFile(paths.opr));
  for (size_t index = 1; index < own.size(); ++index) {
    candidates.push_back({OpenSsl::X509Ptr(X509_dup(own[index].get())), "opr-hub.pem"});
  }
  for (const auto& [path, file] : {std::pair{paths.issuer1, "iss-1.pem"}, {paths.issuer2, "iss-2.pem"}}) {
    for (OpenSsl::X509Ptr& issuer : FindPemCertificates(ReadWholeFile(path))) {
      candidates.push_back({std::move(issuer), file});
    }
  }
  // X509_dup gives null when it fails, and the walk passes candidates to OpenSSL without a null
  // check.
  std::erase_if(candidates, [](const ChainLink& link) { return !link.certificate; });
  return candidates;
}

}  // namespace

CertificateList CertificatesAfterFirst(std::string_view text) {
  CertificateList certificates = FindPemCertificates(text);
  if (!certificates.empty()) certificates.erase(certificates.begin());
  return certificates;
}

CertificateList CasNeedingLists(const CertificateList& issuers, const CertificateList& hubChain) {
  const auto listed = [](const CertificateList& list, const X509* certificate) {
    return std::ranges::any_of(list,
                               [&](const OpenSsl::X509Ptr& each) { return X509_cmp(each.get(), certificate) == 0; });
  };
  // A self-signed CA ends the walk, since it could find itself in hubChain as its own signer and
  // use up the steps. With A signed by root R: if R is the issuer, A leads to it; if A is the
  // issuer, R does not.
  const auto leadsToIssuer = [&](X509* ca) {
    for (size_t step = 0; ca && step < kMostLinks; ++step) {
      if (listed(issuers, ca)) return true;
      if (IsSelfSigned(ca)) return false;
      if (std::ranges::any_of(issuers, [ca](const OpenSsl::X509Ptr& each) { return each && SignedBy(ca, each.get()); }))
        return true;
      const auto signer = std::ranges::find_if(
          hubChain, [ca](const OpenSsl::X509Ptr& each) { return each && SignedBy(ca, each.get()); });
      ca = signer == hubChain.end() ? nullptr : signer->get();
    }
    return false;
  };
  CertificateList cas;
  for (const CertificateList* list : {&issuers, &hubChain}) {
    for (const OpenSsl::X509Ptr& ca : *list) {
      if (!ca || listed(cas, ca.get()) || (list == &hubChain && !leadsToIssuer(ca.get()))) continue;
      cas.emplace_back(X509_dup(ca.get()));
    }
  }
  return cas;
}

// X509_verify can also return a negative value for an error, which counts as not signed.
bool SignedBy(X509* certificate, X509* issuer) {
  const bool signedBy =
      X509_check_issued(issuer, certificate) == X509_V_OK && X509_verify(certificate, X509_get0_pubkey(issuer)) == 1;
  ERR_clear_error();
  return signedBy;
}

bool IsSelfSigned(X509* certificate) {
  const bool self = X509_self_signed(certificate, /*verify_signature=*/1) == 1;
  ERR_clear_error();
  return self;
}

// False as well for a self-signed hub certificate, which gets no links.
bool HubChain::ReachesRoot() const { return !links.empty() && IsSelfSigned(links.back().certificate.get()); }

HubChain ChainAboveHub(const CertLayout::HubCertPaths& paths) {
  HubChain chain;
  CertificateList own;
  std::vector<ChainLink> candidates = Candidates(paths, own);
  if (own.empty()) return chain;
  X509* link = own.front().get();
  while (chain.links.size() < kMostLinks && !IsSelfSigned(link)) {
    // The hub's own file first, as TLS sends it; then the slots.
    const auto next = std::ranges::find_if(
        candidates, [&](const ChainLink& candidate) { return SignedBy(link, candidate.certificate.get()); });
    if (next == candidates.end()) break;
    chain.links.push_back(std::move(*next));
    // The match was moved from, so its empty entry must go before the next search; this also keeps
    // an entry from being used twice. The certificate stays where it is on the heap, so `link`
    // holds even when `links` grows.
    candidates.erase(next);
    link = chain.links.back().certificate.get();
  }
  for (ChainLink& candidate : candidates) {
    if (IsSelfSigned(candidate.certificate.get())) chain.otherRoots.push_back(std::move(candidate));
  }
  return chain;
}

}  // namespace CertStore
