#include "hub/portal/status/CertificateChecker.h"

#include <openssl/err.h>

#include "common/CertText.h"
#include "common/TimeText.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Pem.h"
#include "hub/certs/Validation.h"
#include "hub/certs/tools/CariResponse.h"
#include "platform/FileReading.h"

namespace {

constexpr std::chrono::seconds kCacheLifetime{10};

std::string CacheKey(const CertLayout::HubCertPaths& paths) {
  std::string key;
  // The request too, which tells a new key from a wrong one.
  for (const std::string* path :
       {&paths.opr, &paths.key, &paths.issuer1, &paths.issuer2, &paths.pendingKey, &paths.csr, &paths.issuerCrl}) {
    key += *path + "|" + FileChangeStamp(*path) + "|";
  }
  return key;
}

CertificateExpiry ExpiryOf(const X509* certificate, std::time_t now) {
  CertificateExpiry expiry;
  expiry.notYetValid = X509_cmp_time(X509_get0_notBefore(certificate), &now) > 0;

  std::tm end{};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &end) != 1) return expiry;
  expiry.expiresOn = DateText(end);
  const std::chrono::seconds left(timegm(&end) - now);
  expiry.daysLeft = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::days>(left).count());
  if (expiry.daysLeft == 0 && left.count() < 0) expiry.daysLeft = -1;
  return expiry;
}

// Which of the hub's files belong together, as a refused chain may be a new key whose request waits for signing.
void PairKeys(const CertLayout::HubCertPaths& paths, CertificateCheck& check) {
  const CertTool::HubKeys keys = CertTool::LoadHubKeys(paths);
  const CertStore::CertificateList certificates = CertStore::FindPemCertificates(ReadWholeFile(paths.opr));
  if (keys.current && !certificates.empty()) {
    check.certificateForAnotherKey = !CertTool::HubKeyOf(keys, certificates.front().get());
  }
  const OpenSsl::RequestPtr request = CertStore::ParseRequest(ReadWholeFile(paths.csr));
  check.requestForKey = request && CertStore::SameKey(X509_REQ_get0_pubkey(request.get()), keys.current.get());
  ERR_clear_error();
}

// Which CAs the revocation-list file keeps out is a matter of the issuers as much as of the lists.
void JudgeRevocation(const CertLayout::HubCertPaths& paths, CertificateCheck& check) {
  std::string content;
  if (paths.issuerCrl.empty() || ReadRegularFile(paths.issuerCrl, content) == ReadFailure::absent) return;
  CertStore::CertificateList issuers = CertStore::FindPemCertificates(ReadWholeFile(paths.issuer1));
  for (OpenSsl::X509Ptr& issuer : CertStore::FindPemCertificates(ReadWholeFile(paths.issuer2))) {
    issuers.push_back(std::move(issuer));
  }
  check.revocation = CertStore::ListsOfIssuers(CertStore::ParseRevocationLists(content), issuers);
  ERR_clear_error();
}

}  // namespace

const CertificateCheck& CertificateChecker::CheckHubCertificates(const CertLayout::HubCertPaths& paths) {
  const std::string key = CacheKey(paths);
  const auto now = clocks_.steady();
  if (key == cachedKey_ && now - cachedAt_ < kCacheLifetime) return cached_;

  cached_ = Examine(paths);
  // The chain is not checked while a change is staged, so such a result must not outlive the stage.
  cachedKey_ = stage_.HasStagedChanges() ? "" : key;
  cachedAt_ = now;
  return cached_;
}

CertificateCheck CertificateChecker::Examine(const CertLayout::HubCertPaths& paths) {
  CertificateCheck check;
  if (FileHasContent(paths.opr) && FileHasContent(paths.issuer1) && !stage_.HasStagedChanges()) {
    check.chainOk = CertStore::ValidateStage(stage_, check.problem);
    if (check.chainOk) check.problem.clear();
  }

  const std::time_t now = std::chrono::system_clock::to_time_t(clocks_.wall());
  const auto addExpiry = [&](const char* name, const std::string& path, std::optional<CertificateNames>* names = {}) {
    const CertStore::CertificateList certificates = CertStore::FindPemCertificates(ReadWholeFile(path));
    if (!certificates.empty()) {
      CertificateExpiry& expiry = check.expiries.emplace_back(ExpiryOf(certificates.front().get(), now));
      expiry.name = name;
      expiry.subject = NameText(X509_get_subject_name(certificates.front().get()));
      if (names) {
        *names = NamesOf(certificates.front().get());
        check.hubIssuer = NameText(X509_get_issuer_name(certificates.front().get()));
      }
    }
    ERR_clear_error();
  };
  addExpiry(kHubCertificateName, paths.opr, &check.hubNames);
  if (!check.chainOk && !check.problem.empty()) {
    PairKeys(paths, check);
    check.keyLocked = LockedHubKeyText(paths.key);
  }
  addExpiry("issuer certificate in slot 1", paths.issuer1);
  addExpiry("issuer certificate in slot 2", paths.issuer2);
  JudgeRevocation(paths, check);
  return check;
}
