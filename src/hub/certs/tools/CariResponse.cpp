#include "hub/certs/tools/CariResponse.h"

#include <openssl/err.h>

#include <algorithm>

#include "common/CertText.h"
#include "common/Text.h"
#include "hub/certs/DemoIssuers.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/Validation.h"
#include "hub/certs/cari/CariTree.h"
#include "hub/certs/cari/CariZip.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace CertTool {
namespace {

constexpr size_t kMaxIssuers = 2;
constexpr size_t kMaxIssuersTried = 16;

// One check of one response. It stops at the first problem.
class ResponseCheck {
 public:
  ResponseCheck(const CertLayout::HubCertPaths& paths, std::string& error) : paths_(paths), error_(error) {}

  bool Run(std::string_view zip, ResponseFiles& files) {
    return Cari::ReadZip(zip, tree_, error_) && CheckRoot() && LoadHubKeys() && FindHubCertificate() && CheckExpiry() &&
           ReadIssuers() && PutSignerFirst() && CheckIssuerCount() && Describe(files);
  }

 private:
  // A zip made of the folder that holds cert1/, or from inside cert1/: its certificates are all there, one folder
  // too deep or too shallow, so the CA is not to blame.
  bool CheckRoot() {
    const Cari::RootProblem root = Cari::FindRootProblem(tree_);
    return root.problem.empty() || Fail(error_, root.problem + ". " + root.fix);
  }

  bool LoadHubKeys() {
    for (const std::string& path : {paths_.key, paths_.pendingKey}) {
      if (OpenSsl::KeyPtr key = CertStore::LoadPrivateKey(path)) keys_.push_back(std::move(key));
    }
    if (!keys_.empty()) return true;

    if (!PathExists(paths_.csr)) {
      return Fail(error_,
                  "the hub has no key or certificate signing request to match the response against - run "
                  "--generate-csr first");
    }
    const OpenSsl::RequestPtr request = CertStore::ParseRequest(ReadWholeFile(paths_.csr));
    keys_.emplace_back(request ? X509_REQ_get_pubkey(request.get()) : nullptr);
    return keys_.back() || Fail(error_, "could not read the hub's certificate signing request " + Quoted(paths_.csr));
  }

  // The entry next to the hub's request first; a CA may also have put the certificate elsewhere, or renamed it.
  std::vector<std::string> Candidates() const {
    const std::string expected = paths_.portFolder + "/opr-hub.pem";
    std::vector<std::string> names;
    for (const auto& [name, content] : tree_.files) {
      if (Cari::FileName(name).starts_with("opr-")) names.insert(name == expected ? names.begin() : names.end(), name);
    }
    return names;
  }

  bool IsForHubKey(const X509* certificate) const {
    return std::ranges::any_of(keys_, [&](const OpenSsl::KeyPtr& key) {
      return CertStore::SameKey(X509_get0_pubkey(certificate), key.get());
    });
  }

  bool IsIssuerEntry(const std::string& name) const {
    return name.starts_with("cert1/issuer/") && Cari::FileName(name).starts_with("iss-");
  }

  // The entry other than opr-*.pem that holds the hub's certificate, as when a CA put its own certificate and the
  // hub's in each other's place, or named the hub's otherwise; empty when there is none.
  std::string MisplacedHubCertificate() const {
    for (const auto& [name, content] : tree_.files) {
      if (Cari::FileName(name).starts_with("opr-")) continue;
      const OpenSsl::X509Ptr certificate = CertStore::ParseCertificate(content);
      if (certificate && IsForHubKey(certificate.get())) return name;
    }
    return {};
  }

  bool RefuseMisplaced(const std::string& entry, const std::vector<std::string>& names) {
    const std::string place = names.empty() ? paths_.portFolder + "/opr-hub.pem" : names.front();
    const bool inIssuerPlace = IsIssuerEntry(entry);
    std::string there = "the zip has no opr-*.pem";
    if (!names.empty()) {
      const OpenSsl::X509Ptr inPlace = CertStore::ParseCertificate(tree_.files.at(place));
      const bool isCa = inPlace && X509_check_ca(inPlace.get()) != 0;
      there = Quoted(place) + (isCa ? " holds a CA's" : " holds another") +
              (isCa && inIssuerPlace ? ", so the two are swapped" : "");
    }
    return Fail(error_,
                Format("%s %s holds this hub's certificate%s, and %s: put the hub's certificate in %s%s",
                       kMisplacedCertificates, Quoted(entry).c_str(), inIssuerPlace ? ", where the CA's belongs" : "",
                       there.c_str(), place.c_str(), inIssuerPlace ? (" and the CA's in " + entry).c_str() : ""));
  }

  bool FindHubCertificate() {
    const std::vector<std::string> names = Candidates();
    if (const std::string misplaced = MisplacedHubCertificate(); !misplaced.empty()) {
      const bool found = std::ranges::any_of(names, [&](const std::string& name) {
        const OpenSsl::X509Ptr certificate = CertStore::ParseCertificate(tree_.files.at(name));
        return certificate && IsForHubKey(certificate.get());
      });
      if (!found) return RefuseMisplaced(misplaced, names);
    }
    if (names.empty()) {
      return Fail(error_,
                  "the zip has no certificate (no opr-*.pem): it is a CARI request, which goes to a "
                  "Certificate Authority to be signed, not the response that the CA sends back");
    }
    for (const std::string& name : names) {
      certificate_ = CertStore::ParseCertificate(tree_.files.at(name));
      zipName_ = name;
      if (certificate_ && IsForHubKey(certificate_.get())) return true;
    }
    return Fail(error_, Format("none of the %zu certificate(s) in the zip is for this hub's key - the response is for "
                               "another request",
                               names.size()));
  }

  bool CheckExpiry() {
    const ASN1_TIME* notAfter = X509_get0_notAfter(certificate_.get());
    return X509_cmp_current_time(notAfter) >= 0 ||
           Fail(error_, "the hub's certificate in the zip expired on " + CertDateText(notAfter));
  }

  bool ReadIssuers() {
    for (const auto& [name, content] : tree_.files) {
      if (!IsIssuerEntry(name)) continue;
      issuers_.push_back(CertStore::ParseCertificate(content));
      if (!issuers_.back()) return Fail(error_, Quoted(name) + " in the zip is not a certificate");
      if (const std::string problem = CertStore::NotACertificateAuthority(issuers_.back().get()); !problem.empty()) {
        return Fail(error_, Quoted(name) + " in the zip: " + problem);
      }
    }
    if (issuers_.empty()) return Fail(error_, "the zip has no issuer certificate (cert1/issuer/iss-*.pem)");
    if (std::ranges::any_of(issuers_, IsPublicDemoIssuer, &OpenSsl::X509Ptr::get)) {
      return Fail(error_,
                  Format("refused: the zip's issuer certificate is not safe to trust - %s", kPublicDemoIssuerReason));
    }
    return true;
  }

  bool PutSignerFirst() {
    // Such a zip is refused whoever signed, and thousands of signatures could take a minute to try.
    if (issuers_.size() > kMaxIssuersTried) return CheckIssuerCount();
    const auto signer = std::ranges::find_if(issuers_, [&](const OpenSsl::X509Ptr& issuer) {
      return X509_check_issued(issuer.get(), certificate_.get()) == X509_V_OK &&
             X509_verify(certificate_.get(), X509_get0_pubkey(issuer.get())) == 1;
    });
    if (signer == issuers_.end()) {
      return Fail(error_, "no issuer certificate in the zip signed the hub's certificate (issued by " +
                              Quoted(NameText(X509_get_issuer_name(certificate_.get()))) + ")");
    }
    std::rotate(issuers_.begin(), signer, signer + 1);
    return true;
  }

  bool CheckIssuerCount() {
    if (issuers_.size() <= kMaxIssuers) return true;
    return Fail(error_,
                Format("the zip has %zu issuer certificates; the hub holds at most 2 (Issuer_Certificate_Files)",
                       issuers_.size()));
  }

  bool Describe(ResponseFiles& files) {
    X509* certificate = certificate_.get();
    files.certificatePem = CertStore::CertificatePem(certificate);
    files.issuerPems.clear();
    for (const OpenSsl::X509Ptr& issuer : issuers_) files.issuerPems.push_back(CertStore::CertificatePem(issuer.get()));
    files.zipName = zipName_;
    files.subject = NameText(X509_get_subject_name(certificate));
    files.issuedBy = NameText(X509_get_issuer_name(certificate));
    files.expires = CertDateText(X509_get0_notAfter(certificate));
    files.sha256Fingerprint = Fingerprint(certificate, EVP_sha256());
    if (files.certificatePem.empty() || std::ranges::any_of(files.issuerPems, &std::string::empty)) {
      return Fail(error_, "could not convert the certificates to PEM (out of memory?)");
    }
    return true;
  }

  const CertLayout::HubCertPaths& paths_;
  std::string& error_;
  Cari::Tree tree_;
  std::vector<OpenSsl::KeyPtr> keys_;
  OpenSsl::X509Ptr certificate_;
  std::string zipName_;
  CertStore::CertificateList issuers_;
};

}  // namespace

bool IsMisplacedResponse(std::string_view reason) {
  return reason.starts_with(kMisplacedCertificates) || reason.starts_with(Cari::kPackedOneFolderOff);
}

HubKeys LoadHubKeys(const CertLayout::HubCertPaths& paths) {
  HubKeys keys{CertStore::LoadPrivateKey(paths.key), CertStore::LoadPrivateKey(paths.pendingKey), nullptr};
  if (!keys.current && !keys.pending) {
    // A key that stays locked is known by its request, as the response check knows it.
    if (const OpenSsl::RequestPtr request = CertStore::ParseRequest(ReadWholeFile(paths.csr))) {
      keys.request.reset(X509_REQ_get_pubkey(request.get()));
    }
  }
  ERR_clear_error();
  return keys;
}

const char* HubKeyOf(const HubKeys& keys, const X509* certificate) {
  const EVP_PKEY* publicKey = X509_get0_pubkey(certificate);
  const char* which = nullptr;
  if (CertStore::SameKey(publicKey, keys.current.get())) {
    which = "current";
  } else if (CertStore::SameKey(publicKey, keys.pending.get())) {
    which = "pending";
  } else if (CertStore::SameKey(publicKey, keys.request.get())) {
    which = "request";
  }
  ERR_clear_error();
  return which;
}

const char* HubKeyOf(const CertLayout::HubCertPaths& paths, const X509* certificate) {
  return HubKeyOf(LoadHubKeys(paths), certificate);
}

bool CheckResponse(const CertLayout::HubCertPaths& paths, std::string_view zip, ResponseFiles& files,
                   std::string& error) {
  const bool passed = ResponseCheck(paths, error).Run(zip, files);
  ERR_clear_error();
  return passed;
}

}  // namespace CertTool
