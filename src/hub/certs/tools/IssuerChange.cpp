#include "hub/certs/tools/IssuerChange.h"

#include <openssl/x509.h>

#include <algorithm>
#include <vector>

#include "common/CertText.h"
#include "common/Text.h"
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
    if (OpenSsl::X509Ptr issuer = CertStore::ParseCertificate(pem)) issuers.push_back(std::move(issuer));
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

}  // namespace

std::string IssuerChange::DroppedNames(const char* conjunction) const { return QuotedNames(dropped, conjunction); }
std::string IssuerChange::IncomingNames(const char* conjunction) const { return QuotedNames(incoming, conjunction); }

IssuerChange JudgeIssuerChange(const CertLayout::HubCertPaths& paths, const ResponseFiles& files) {
  IssuerChange change{InstalledIssuers(paths), NewIssuers(files)};
  std::erase_if(change.dropped, [&](const OpenSsl::X509Ptr& issuer) {
    return std::ranges::any_of(change.incoming,
                               [&](const OpenSsl::X509Ptr& kept) { return SameAuthority(issuer.get(), kept.get()); });
  });
  return change;
}

std::string IssuerChangeWarning(const IssuerChange& change, const std::string& connected) {
  const std::string dropped = change.DroppedNames();
  const std::string incoming = change.IncomingNames();
  return Format(
      "installing it replaces the trusted issuer%s %s with %s: %s%sany device with a certificate from %s "
      "will be refused until it gets one from %s",
      change.dropped.size() == 1 ? "" : "s", dropped.c_str(), incoming.c_str(), connected.c_str(),
      connected.empty() ? "" : ", but ", change.DroppedNames(" or ").c_str(), change.IncomingNames(" or ").c_str());
}

}  // namespace CertTool
