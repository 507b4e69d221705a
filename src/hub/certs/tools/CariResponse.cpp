#include "hub/certs/tools/CariResponse.h"

#include <openssl/err.h>

#include <algorithm>

#include "common/CertText.h"
#include "common/Text.h"
#include "hub/certs/DemoIssuers.h"
#include "hub/certs/HubChain.h"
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
constexpr size_t kMaxChainLength = 8;
constexpr char kLastInChain[] = " the last CA certificate after the hub's in";
constexpr char kPkcs7Command[] = "openssl pkcs7 -print_certs";
constexpr char kNoIssuer[] = "the zip has no issuer certificate (cert1/issuer/iss-*.pem)";
constexpr char kSignedTwice[] = "two certificates for this hub's key";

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
    return certificate && std::ranges::any_of(keys_, [&](const OpenSsl::KeyPtr& key) {
             return CertStore::SameKey(X509_get0_pubkey(certificate), key.get());
           });
  }

  // The certificates of an opr-*.pem entry, PEM or DER. A CA may put its own before the hub's.
  static CertStore::CertificateList EntryCertificates(std::string_view content) {
    CertStore::CertificateList certificates = CertStore::FindPemCertificates(content);
    if (certificates.empty()) certificates.push_back(CertStore::ParseCertificate(content));
    return certificates;
  }

  CertStore::CertificateList::iterator FindHubKeysCertificate(CertStore::CertificateList& certificates) const {
    return std::ranges::find_if(certificates, [&](const OpenSsl::X509Ptr& one) { return IsForHubKey(one.get()); });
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
        CertStore::CertificateList certificates = EntryCertificates(tree_.files.at(name));
        return FindHubKeysCertificate(certificates) != certificates.end();
      });
      if (!found) return RefuseMisplaced(misplaced, names);
    }
    if (names.empty()) {
      return Fail(error_,
                  "the zip has no certificate (no opr-*.pem): it is a CARI request, which goes to a "
                  "Certificate Authority to be signed, not the response that the CA sends back");
    }
    for (const std::string& name : names) {
      zipName_ = name;
      // The hub's certificate is installed first, as TLS sends it, and the CAs in the entry after it.
      CertStore::CertificateList certificates = EntryCertificates(tree_.files.at(name));
      const auto own = FindHubKeysCertificate(certificates);
      if (own == certificates.end()) continue;
      certificate_ = std::move(*own);
      certificates.erase(own);
      return ReadChain(std::move(certificates));
    }
    if (const std::string bundle = Pkcs7Entry(names); !bundle.empty()) return Fail(error_, bundle);
    return Fail(error_, Format("none of the %zu certificate(s) in the zip is for this hub's key%s", names.size(),
                               kForAnotherRequest));
  }

  // A CA may hand back the hub's certificate and its own as a PKCS#7 bundle, which is not for another request: it
  // only needs its certificates taken out. Why the first such entry is refused, or empty.
  std::string Pkcs7Entry(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      std::vector<std::string_view> blocks;
      std::string problem;
      if (CertStore::SplitPemBlocks(tree_.files.at(name), "CERTIFICATE", blocks, problem) ||
          problem.find(kPkcs7Command) == std::string::npos) {
        continue;
      }
      return Format("%s in the zip %s, and put them back in its place", Quoted(name).c_str(), problem.c_str());
    }
    return {};
  }

  // A CA may hand back its chain as a PKCS#7 bundle, which holds the certificates that belong here.
  static std::string BundleAdvice(std::string_view content) {
    const std::string command = CertStore::Pkcs7TakeOutCommandFor(content);
    if (command.empty()) return {};
    return ": it is a PKCS#7 (.p7b) bundle - take its certificates out with " + Quoted(command) +
           ", and put them back in its place";
  }

  // A CA below a root sends the hub's certificate with its own after it, as TLS sends them, so that a device that
  // trusts only the root can verify the hub.
  bool ReadChain(CertStore::CertificateList certificates) {
    if (certificates.size() > kMaxChainLength) {
      return Fail(error_, Format("%s holds %zu certificates after the hub's; a CA's chain has at most %zu",
                                 Quoted(zipName_).c_str(), certificates.size(), kMaxChainLength));
    }
    for (size_t index = 0; index < certificates.size(); ++index) {
      X509* link = certificates[index].get();
      if (IsForHubKey(link)) return RefuseSignedTwice(link);
      if (const std::string problem = CertStore::NotACertificateAuthority(link); !problem.empty()) {
        return Fail(error_,
                    Format("%s holds, after the hub's certificate, %s", Quoted(zipName_).c_str(), problem.c_str()));
      }
      chain_.push_back(std::move(certificates[index]));
    }
    return true;
  }

  // A CA that signed the hub's request twice, and handed back both: either would serve, and nothing is to be signed.
  bool RefuseSignedTwice(const X509* other) {
    const auto validity = [](const X509* certificate) {
      return "valid from " + CertDateText(X509_get0_notBefore(certificate)) + " until " +
             CertDateText(X509_get0_notAfter(certificate));
    };
    const std::string subject = Quoted(NameText(X509_get_subject_name(certificate_.get())));
    if (X509_cmp(certificate_.get(), other) == 0) {
      return Fail(error_, Format("%s holds %s, and they are one and the same, %s, %s", Quoted(zipName_).c_str(),
                                 kSignedTwice, subject.c_str(), validity(other).c_str()));
    }
    return Fail(error_, Format("%s holds %s, %s, one %s and one %s: the CA signed the hub's request twice, and both "
                               "are this hub's",
                               Quoted(zipName_).c_str(), kSignedTwice, subject.c_str(),
                               validity(certificate_.get()).c_str(), validity(other).c_str()));
  }

  bool CheckExpiry() {
    const ASN1_TIME* notAfter = X509_get0_notAfter(certificate_.get());
    return X509_cmp_current_time(notAfter) >= 0 ||
           Fail(error_, "the hub's certificate in the zip expired on " + CertDateText(notAfter));
  }

  // An entry may hold the issuing CA and the root above it, which then both go into the slot.
  bool ReadIssuers() {
    for (const auto& [name, content] : tree_.files) {
      if (!IsIssuerEntry(name)) continue;
      CertStore::CertificateList& entry = issuers_.emplace_back(CertStore::FindPemCertificates(content));
      if (entry.empty()) entry.push_back(CertStore::ParseCertificate(content));
      if (!entry.front())
        return Fail(error_, Quoted(name) + " in the zip is not a certificate" + BundleAdvice(content));
      if (entry.size() > kMaxChainLength) {
        return Fail(error_, Format("%s in the zip holds %zu certificates; an issuer file holds a CA's chain, of at "
                                   "most %zu",
                                   Quoted(name).c_str(), entry.size(), kMaxChainLength));
      }
      for (const OpenSsl::X509Ptr& issuer : entry) {
        if (const std::string problem = CertStore::NotACertificateAuthority(issuer.get()); !problem.empty()) {
          return Fail(error_, Quoted(name) + " in the zip: " + problem);
        }
      }
    }
    if (issuers_.empty()) return RefuseWithoutIssuer();
    if (std::ranges::any_of(issuers_, [](const CertStore::CertificateList& entry) {
          return std::ranges::any_of(entry, IsPublicDemoIssuer, &OpenSsl::X509Ptr::get);
        })) {
      return Fail(error_,
                  Format("refused: the zip's issuer certificate is not safe to trust - %s", kPublicDemoIssuerReason));
    }
    return true;
  }

  bool PutSignerFirst() {
    // Such a zip is refused whoever signed, and thousands of signatures could take a minute to try.
    if (issuers_.size() > kMaxIssuersTried) return CheckIssuerCount();
    // The hub's certificate leads to the signer through the CAs after it in its entry, if any; at the issuer that
    // they reach, the site's trust begins.
    X509* link = certificate_.get();
    // The CAs of the entry that the walk passed, each after the one that it signed.
    auto onPath = chain_.begin();
    for (size_t step = 0; step <= chain_.size(); ++step) {
      const auto signer = std::ranges::find_if(issuers_, [&](const CertStore::CertificateList& entry) {
        return std::ranges::any_of(entry, [&](const auto& issuer) { return Signed(issuer, link); });
      });
      if (signer != issuers_.end()) {
        std::rotate(issuers_.begin(), signer, signer + 1);
        return true;
      }
      const auto next = std::find_if(onPath, chain_.end(), [&](const auto& issuer) { return Signed(issuer, link); });
      if (next == chain_.end()) break;
      // A CA may list its chain from the root down: it is kept as TLS sends it, each CA after the one it signed, so
      // that a device that reads it in order verifies the hub. Others in the entry stay, after them.
      std::rotate(onPath, next, next + 1);
      link = (onPath++)->get();
    }
    return RefuseUnsigned(link);
  }

  static bool Signed(const OpenSsl::X509Ptr& issuer, X509* certificate) {
    return CertStore::SignedBy(certificate, issuer.get());
  }

  // `top`: the last certificate that the hub's leads to.
  bool RefuseUnsigned(X509* top) {
    const std::string issuedBy = Quoted(NameText(X509_get_issuer_name(top)));
    if (top == certificate_.get()) {
      return Fail(error_, Format("%s the hub's certificate (issued by %s)", kIssuerMissing, issuedBy.c_str()));
    }
    return Fail(error_, Format("%s%s %s, %s (issued by %s)", kIssuerMissing, kLastInChain, Quoted(zipName_).c_str(),
                               Quoted(NameText(X509_get_subject_name(top))).c_str(), issuedBy.c_str()));
  }

  // Named by the CA that the hub's certificate, or the last CA after it, says signed it: the one the zip lacks.
  bool RefuseWithoutIssuer() {
    X509* top = chain_.empty() ? certificate_.get() : chain_.back().get();
    const std::string issuedBy = Quoted(NameText(X509_get_issuer_name(top)));
    if (chain_.empty()) {
      return Fail(error_, Format("%s: the hub's certificate is issued by %s", kNoIssuer, issuedBy.c_str()));
    }
    return Fail(error_, Format("%s: the last CA certificate after the hub's in %s, %s, is issued by %s", kNoIssuer,
                               Quoted(zipName_).c_str(), Quoted(NameText(X509_get_subject_name(top))).c_str(),
                               issuedBy.c_str()));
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
    for (const OpenSsl::X509Ptr& link : chain_) {
      const std::string pem = CertStore::CertificatePem(link.get());
      if (pem.empty()) return Fail(error_, "could not convert the certificates to PEM (out of memory?)");
      files.certificatePem += pem;
    }
    files.issuerPems.clear();
    for (const CertStore::CertificateList& entry : issuers_) {
      std::string& pem = files.issuerPems.emplace_back();
      for (const OpenSsl::X509Ptr& issuer : entry) {
        const std::string one = CertStore::CertificatePem(issuer.get());
        if (one.empty()) return Fail(error_, "could not convert the certificates to PEM (out of memory?)");
        pem += one;
      }
    }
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
  CertStore::CertificateList chain_;  // the CAs after the hub's certificate in its entry
  std::string zipName_;
  std::vector<CertStore::CertificateList> issuers_;  // of each issuer entry, the certificates that it holds
};

}  // namespace

bool IsMisplacedResponse(std::string_view reason) {
  return reason.starts_with(kMisplacedCertificates) || reason.starts_with(Cari::kPackedOneFolderOff);
}

std::string ResponseRefusalFix(std::string_view reason) {
  if (IsMisplacedResponse(reason)) return kMisplacedCertificatesFix;
  if (std::string fix = ResponseRefusalNextStep(reason); !fix.empty()) return fix;
  return "The reason above says what to mend: a certificate that is missing from the zip or in the wrong place is put "
         "right in the zip; one that the hub can't use is signed again by the CA, from the hub's same request "
         "(hub-cari-request.zip).";
}

std::string ResponseRefusalNextStep(std::string_view reason) {
  if (reason.find(kSignedTwice) != std::string_view::npos) {
    return "Keep one of the two in it, either one (the one valid longest, where their dates differ), and pack the zip "
           "again (the commands are at the end of the manual's \"A CA of your own, made with openssl\", in section "
           "3). The CA need not sign anything again.";
  }
  if (CertStore::TellsIssuerOutOfDates(reason)) return CertStore::kIssuerOutOfDatesFix;
  if (reason.find(kPkcs7Command) != std::string_view::npos) {
    return "Then pack the zip again (the commands are at the end of the manual's \"A CA of your own, made with "
           "openssl\", in section 3). The certificates themselves need no change.";
  }
  if (reason.starts_with(kNoIssuer)) {
    return "Put the certificate of the CA named last above into the zip as cert1/issuer/iss-1.pem: it is the CA that "
           "the hub and the devices trust (the manual, \"A CA with a root and an issuing CA\", in section 3). The "
           "other certificates can stay as they are.";
  }
  if (reason.starts_with(kIssuerMissing) && reason.find(kLastInChain) != std::string_view::npos) {
    // The CA named may be the root, or, where the zip's issuer is the root, a CA between it and the last one.
    return "Put the certificate of the CA that signed the last one (named above) into the zip: where it is the "
           "site's root, as cert1/issuer/iss-1.pem, the CA that the hub and the devices trust; where it is a CA below "
           "the root, after the last one in the hub's certificate file, with the root as cert1/issuer/iss-1.pem (the "
           "manual, \"A CA with a root and an issuing CA\", in section 3). The other certificates can stay as they "
           "are.";
  }
  if (reason.starts_with(kIssuerMissing)) {
    return "Put the certificate of the CA that signed the hub's certificate into the zip: as cert1/issuer/iss-1.pem, "
           "or, for an issuing CA below a root, after the hub's certificate in its opr-hub.pem, with the root as "
           "cert1/issuer/iss-1.pem (both are shown in the manual, \"A CA with a root and an issuing CA\", in section "
           "3). The hub's certificate itself can stay as it is.";
  }
  if (reason.find(kForAnotherRequest) != std::string_view::npos) {
    return "Use the CARI response your Certificate Authority made from THIS hub's request.";
  }
  return {};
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
