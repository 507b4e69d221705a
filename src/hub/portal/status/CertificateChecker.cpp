#include "hub/portal/status/CertificateChecker.h"

#include <openssl/err.h>

#include <algorithm>
#include <initializer_list>

#include "common/CertText.h"
#include "common/TimeText.h"
#include "hub/certs/FileAccessAdvice.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Pem.h"
#include "hub/certs/Validation.h"
#include "hub/certs/tools/CariResponse.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace {

constexpr std::chrono::seconds kCacheLifetime{10};

CertificateExpiry ExpiryOf(const X509* certificate, std::time_t now) {
  CertificateExpiry expiry;
  expiry.notYetValid = X509_cmp_time(X509_get0_notBefore(certificate), &now) > 0;
  if (std::tm start{}; ASN1_TIME_to_tm(X509_get0_notBefore(certificate), &start) == 1) {
    expiry.validFrom = DateTimeText(timegm(&start), /*withSeconds=*/false);
  }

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
  // Put after a CA's certificate, as a CA may hand them back, the hub's own is there all the same.
  for (size_t index = 1; check.certificateForAnotherKey && index < certificates.size(); ++index) {
    if (!CertTool::HubKeyOf(keys, certificates[index].get())) continue;
    check.certificateForAnotherKey = false;
    check.hubCertificatePlace = index + 1;
    check.firstInHubFile = NameText(X509_get_subject_name(certificates.front().get()));
    // Its names and issuer are the hub's, not those of the CA before it.
    check.hubNames = NamesOf(certificates[index].get());
    check.hubIssuer = NameText(X509_get_issuer_name(certificates[index].get()));
  }
  const OpenSsl::RequestPtr request = CertStore::ParseRequest(ReadWholeFile(paths.csr));
  check.requestForKey = request && CertStore::SameKey(X509_REQ_get0_pubkey(request.get()), keys.current.get());
  ERR_clear_error();
}

// Which CAs the revocation-list file keeps out is a matter of the issuers as much as of the lists.
CertStore::IssuerRevocation JudgeRevocation(const CertLayout::HubCertPaths& paths) {
  std::string content;
  if (paths.issuerCrl.empty() || ReadRegularFile(paths.issuerCrl, content) == ReadFailure::absent) return {};
  // Below a root, the CA that signs the devices is in the hub's own file: one the hub may not read leaves the lists to
  // be judged by their dates alone, not held against the root.
  if (FindReadDenial(paths.opr)) return {};
  CertStore::CertificateList issuers = CertStore::FindPemCertificates(ReadWholeFile(paths.issuer1));
  for (OpenSsl::X509Ptr& issuer : CertStore::FindPemCertificates(ReadWholeFile(paths.issuer2))) {
    issuers.push_back(std::move(issuer));
  }
  // Each CA of a device's chain needs its list, up to the CA that the hub trusts: the issuers, and the CAs below them
  // after the hub's certificate.
  const CertStore::CertificateList cas =
      CertStore::CasNeedingLists(issuers, CertStore::CertificatesAfterFirst(ReadWholeFile(paths.opr)));
  CertStore::IssuerRevocation revocation =
      CertStore::ListsOfIssuers(CertStore::ParseRevocationLists(content), cas, issuers);
  ERR_clear_error();
  return revocation;
}

// What the judgement of the lists reads, as it stands: the files' contents and whether the hub may read them.
std::string RevocationInputs(const CertLayout::HubCertPaths& paths) {
  std::string inputs;
  for (const std::string* path : {&paths.issuerCrl, &paths.issuer1, &paths.issuer2, &paths.opr}) {
    inputs += *path + "|" + FileChangeStamp(*path) + (FindReadDenial(*path) ? "|denied|" : "|");
  }
  return inputs;
}

using WallTime = std::chrono::system_clock::time_point;

// Narrows [from, until) around `now` to the times between which every one of the certificates stays as valid, or as
// invalid, as it is at `now`.
void NarrowToValidity(const CertStore::CertificateList& certificates, WallTime now, WallTime& from, WallTime& until) {
  for (const OpenSsl::X509Ptr& certificate : certificates) {
    for (const ASN1_TIME* edge : {X509_get0_notBefore(certificate.get()), X509_get0_notAfter(certificate.get())}) {
      std::tm parts{};
      if (ASN1_TIME_to_tm(edge, &parts) != 1) continue;
      const WallTime time = std::chrono::system_clock::from_time_t(timegm(&parts));
      if (time > now) until = std::min(until, time);
      if (time <= now) from = std::max(from, time);
    }
  }
}

}  // namespace

bool HasIssuerFile(const CertLayout::HubCertPaths& paths) {
  return FileHasContent(paths.issuer1) || FileHasContent(paths.issuer2);
}

bool AnyHubFileDenied(const CertLayout::HubCertPaths& paths) {
  const std::string unreadIssuer = UnreadIssuer(paths);
  return std::ranges::any_of(
      std::initializer_list<const std::string*>{&paths.opr, &paths.key, &paths.issuer1, &paths.issuer2},
      [&](const std::string* path) { return *path != unreadIssuer && FindReadDenial(*path).has_value(); });
}

// The hub's trust bundle leaves out an issuer file that holds no certificate, so the hub serves with the other one:
// the chain is judged as the hub uses it, and the file that it leaves out is named.
void CertificateChecker::CheckWithoutUnusableIssuer(CertificateCheck& check, const CertStore::StageFault& fault) {
  const CertStore::FileMap& map = stage_.Map();
  const uint32_t file = fault.issuerFile;
  if (file == 0 || map.issuerFiles.size() < 2) return;
  CertStore::FileMap others = map;
  std::erase(others.issuerFiles, file);
  // A File without a file of its own is shown as the one it falls back to, the unusable one here.
  for (const uint32_t other : others.issuerFiles) {
    if (others.fallbackFiles.contains(other) && !PathExists(stage_.InstalledPath(other))) return;
  }
  CertStore::Stage probe(clocks_);
  probe.SetFileMap(std::move(others));
  if (std::string message; !CertStore::ValidateStage(probe, message)) return;
  check.chainOk = true;
  check.unusableIssuer = stage_.InstalledPath(file);
  check.unusableIssuerReason = fault.issuerProblem;
}

const CertificateCheck& CertificateChecker::CheckHubCertificates(const CertLayout::HubCertPaths& paths) {
  const std::string key = CertLayout::HubFileStamps(paths);
  const auto now = clocks_.steady();
  const WallTime wall = clocks_.wall();
  if (key == cachedKey_ && now - cachedAt_ < kCacheLifetime && wall >= unchangedFrom_ && wall < unchangedUntil_) {
    return cached_;
  }

  unchangedFrom_ = WallTime::min();
  unchangedUntil_ = WallTime::max();
  cached_ = Examine(paths, wall);
  // The chain is not checked while a change is staged, so such a result must not outlive the stage.
  cachedKey_ = stage_.HasStagedChanges() ? "" : key;
  cachedAt_ = now;
  return cached_;
}

CertificateCheck CertificateChecker::Examine(const CertLayout::HubCertPaths& paths, WallTime wall) {
  CertificateCheck check;
  if (FileHasContent(paths.opr) && HasIssuerFile(paths) && !AnyHubFileDenied(paths) && !stage_.HasStagedChanges()) {
    CertStore::StageFault fault;
    check.chainOk = CertStore::ValidateStage(stage_, check.problem, fault);
    check.cause = fault.cause;
    check.unusableIssuerFile = fault.issuerFile;
    if (!check.chainOk) CheckWithoutUnusableIssuer(check, fault);
    if (check.chainOk) {
      check.problem.clear();
      check.cause = CertStore::RefusalCause::none;
      check.unusableIssuerFile = 0;
    }
  }

  const std::time_t now = std::chrono::system_clock::to_time_t(wall);
  const auto addExpiry = [&](const char* name, const std::string& path, std::optional<CertificateNames>* names = {}) {
    const CertStore::CertificateList certificates = CertStore::FindPemCertificates(ReadWholeFile(path));
    NarrowToValidity(certificates, wall, unchangedFrom_, unchangedUntil_);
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
  // An issuing CA after the hub's certificate bounds it, and the devices that it signed, as an issuer does.
  for (const OpenSsl::X509Ptr& link : CertStore::CertificatesAfterFirst(ReadWholeFile(paths.opr))) {
    CertificateExpiry& expiry = check.expiries.emplace_back(ExpiryOf(link.get(), now));
    expiry.name = "certificate of the issuing CA after the hub's (opr-hub.pem)";
    expiry.subject = NameText(X509_get_subject_name(link.get()));
  }
  if (!check.chainOk && !check.problem.empty()) {
    PairKeys(paths, check);
    check.keyLocked = LockedHubKeyText(paths.key);
  }
  addExpiry("issuer certificate in slot 1", paths.issuer1);
  addExpiry("issuer certificate in slot 2", paths.issuer2);
  // A large CA's list takes a good part of a second to parse: it is judged again only once its files change.
  if (const std::string inputs = RevocationInputs(paths); inputs != revocationInputs_) {
    revocation_ = JudgeRevocation(paths);
    revocationInputs_ = inputs;
  }
  check.revocation = revocation_;
  check.filesDigest = CertLayout::TlsFilesDigest(paths);
  return check;
}
