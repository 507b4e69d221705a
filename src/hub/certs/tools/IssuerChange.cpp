#include "hub/certs/tools/IssuerChange.h"

#include <openssl/x509.h>

#include <algorithm>
#include <vector>

#include "common/CertText.h"
#include "common/Text.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/Messages.h"
#include "platform/FileReading.h"

namespace CertTool {
namespace {

using CertStore::CertificateList;

CertificateList InstalledIssuers(const CertLayout::HubCertPaths& paths) {
  CertificateList issuers;
  for (const std::string& path : {paths.issuer1, paths.issuer2}) {
    // A single issuer fills both files.
    for (OpenSsl::X509Ptr& issuer : CertStore::FindPemCertificates(ReadWholeFile(path))) {
      const auto same = [&](const OpenSsl::X509Ptr& known) { return X509_cmp(known.get(), issuer.get()) == 0; };
      if (std::ranges::none_of(issuers, same)) issuers.push_back(std::move(issuer));
    }
  }
  return issuers;
}

CertificateList NewIssuers(const ResponseFiles& files) {
  CertificateList issuers;
  for (const std::string& pem : files.issuerPems) {
    for (OpenSsl::X509Ptr& issuer : CertStore::FindPemCertificates(pem)) issuers.push_back(std::move(issuer));
  }
  return issuers;
}

// Chains are built by name (compared as X509_NAME_cmp does, not as printed) and checked with the key, so an issuer
// stays trusted only when a certificate of the same name and key comes with the response: a renewed CA certificate
// keeps its devices, a CA that made itself a new key does not.
bool SameAuthority(const X509* one, const X509* other) {
  return X509_NAME_cmp(X509_get_subject_name(one), X509_get_subject_name(other)) == 0 &&
         EVP_PKEY_eq(X509_get0_pubkey(one), X509_get0_pubkey(other)) == 1;
}

std::string QuotedNames(const CertificateList& certificates, const char* conjunction) {
  std::vector<std::string> names;
  for (const OpenSsl::X509Ptr& certificate : certificates) {
    std::string name = OneLineNameText(X509_get_subject_name(certificate.get()));
    if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : conjunction) + Quoted(name);
  return text;
}

// Longer than any site's CA; it bounds the walk through certificates that might name each other.
constexpr size_t kMostLinks = 8;

// Whether `above` signed `authority`, or a CA of `known` that leads up to `above` did: 1 for the first, 2 or more for
// the number of signatures between them, 0 for neither.
size_t LinksBetween(X509* above, X509* authority, const CertificateList& known) {
  X509* link = authority;
  for (size_t links = 1; links <= kMostLinks; ++links) {
    if (CertStore::SignedBy(link, above)) return links;
    const auto signer = std::ranges::find_if(known, [link](const OpenSsl::X509Ptr& ca) {
      return X509_cmp(ca.get(), link) != 0 && CertStore::SignedBy(link, ca.get());
    });
    if (signer == known.end()) return 0;
    link = signer->get();
  }
  return 0;
}

}  // namespace

std::string IssuerChange::DroppedNames(const char* conjunction) const { return QuotedNames(dropped, conjunction); }
std::string IssuerChange::IncomingNames(const char* conjunction) const { return QuotedNames(incoming, conjunction); }
std::string IssuerChange::KeptText() const {
  if (below.empty()) return {};
  const char* relation = !throughOthers ? "signed" : above.size() > 1 ? "are above" : "is above";
  return Format(" (%s %s %s, whose devices stay trusted)", QuotedNames(above, " and ").c_str(), relation,
                QuotedNames(below, " and ").c_str());
}

IssuerChange JudgeIssuerChange(const CertLayout::HubCertPaths& paths, const ResponseFiles& files) {
  IssuerChange change{InstalledIssuers(paths), NewIssuers(files), {}, {}};
  // An issuing CA that comes after the hub's certificate, below an incoming root, keeps its devices too: the hub
  // completes their chains with it.
  const CertificateList chain = CertStore::CertificatesAfterFirst(files.certificatePem);
  const auto kept = [&](const OpenSsl::X509Ptr& issuer) {
    const auto same = [&](const OpenSsl::X509Ptr& other) { return SameAuthority(issuer.get(), other.get()); };
    return std::ranges::any_of(change.incoming, same) || std::ranges::any_of(chain, same);
  };
  std::erase_if(change.dropped, kept);
  // With three levels a CA between them, after the hub's certificate in either file, leads from one to the other.
  CertificateList known = CertStore::CertificatesAfterFirst(ReadWholeFile(paths.opr));
  for (const CertificateList* list : {&chain, static_cast<const CertificateList*>(&change.dropped)}) {
    for (const OpenSsl::X509Ptr& link : *list) known.emplace_back(X509_dup(link.get()));
  }
  for (const OpenSsl::X509Ptr& root : change.dropped) {
    bool signedOne = false;
    for (const OpenSsl::X509Ptr& issuer : change.incoming) {
      const size_t links = LinksBetween(root.get(), issuer.get(), known);
      if (links == 0) continue;
      change.below.emplace_back(X509_dup(issuer.get()));
      change.throughOthers |= links > 1;
      signedOne = true;
    }
    if (signedOne) change.above.emplace_back(X509_dup(root.get()));
  }
  return change;
}

std::string IssuerChangeWarning(const IssuerChange& change, const std::string& connected) {
  const std::string dropped = change.DroppedNames();
  const std::string incoming = change.IncomingNames();
  return Format(
      "installing it replaces the trusted issuer%s %s with %s%s: %s%sany device with a certificate from %s%s "
      "will be refused until it gets one from %s",
      change.dropped.size() == 1 ? "" : "s", dropped.c_str(), incoming.c_str(), change.KeptText().c_str(),
      connected.c_str(), connected.empty() ? "" : ", but ", change.DroppedNames(" or ").c_str(),
      change.RefusedBelowText(), change.IncomingNames(" or ").c_str());
}

}  // namespace CertTool
