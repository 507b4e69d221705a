#include "hub/portal/setup/ResponseAcceptance.h"

#include <openssl/x509.h>

#include <algorithm>

#include "common/Text.h"
#include "hub/certs/Pem.h"
#include "hub/certs/Validation.h"
#include "hub/sc_transport/ScTls.h"
#include "platform/FileReading.h"

namespace CertPortal {
namespace {

constexpr int kHighestStatus = 599;

constexpr char kRefusedFix[] =
    "Use the CARI response your Certificate Authority made from THIS hub's request (step 2). The file inspector shows "
    "what is in the zip.";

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

CertificateList NewIssuers(const CertTool::ResponseFiles& files) {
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

bool Signed(std::string_view issuerNameDer, const CertificateList& authorities) {
  const auto* octets = reinterpret_cast<const unsigned char*>(issuerNameDer.data());
  const OpenSsl::NamePtr name(d2i_X509_NAME(nullptr, &octets, static_cast<long>(issuerNameDer.size())));
  return name && std::ranges::any_of(authorities, [&](const OpenSsl::X509Ptr& authority) {
           return X509_NAME_cmp(name.get(), X509_get_subject_name(authority.get())) == 0;
         });
}

std::string QuotedNames(const CertificateList& certificates) {
  std::vector<std::string> names;
  for (const OpenSsl::X509Ptr& certificate : certificates) {
    std::string name = CertificateNameText(X509_get_subject_name(certificate.get()));
    if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "\"" : " and \"") + name + "\"";
  return text;
}

// The install replaces both issuer files, so an issuer that the response does not bring is no longer trusted, and
// each device whose certificate it signed is refused at its next connection.
void JudgeIssuerChange(const CertLayout::HubCertPaths& paths, const AcceptanceHooks& hooks, ResponseVerdict& verdict) {
  const CertificateList incoming = NewIssuers(verdict.files);
  CertificateList dropped = InstalledIssuers(paths);
  std::erase_if(dropped, [&](const OpenSsl::X509Ptr& issuer) {
    return std::ranges::any_of(incoming,
                               [&](const OpenSsl::X509Ptr& kept) { return SameAuthority(issuer.get(), kept.get()); });
  });
  if (dropped.empty() || incoming.empty()) return;

  const std::vector<std::string> devices =
      hooks.connectedIssuers ? hooks.connectedIssuers() : std::vector<std::string>{};
  verdict.devicesRefused = static_cast<size_t>(
      std::ranges::count_if(devices, [&](const std::string& issuer) { return Signed(issuer, dropped); }));
  const std::string droppedNames = QuotedNames(dropped);
  const std::string incomingNames = QuotedNames(incoming);
  const char* const plural = dropped.size() == 1 ? "" : "s";
  // With none of its devices connected now, the count says nothing of those that connect later.
  if (verdict.devicesRefused == 0) {
    const std::string connected = devices.empty()
                                      ? std::string("no device is connected now")
                                      : Format("none of the %zu connected devices holds a certificate from %s",
                                               devices.size(), droppedNames.c_str());
    verdict.warning = Format(
        "installing it replaces the trusted issuer%s %s with %s: %s, but any device with a certificate from %s "
        "will be refused until it gets one from %s",
        plural, droppedNames.c_str(), incomingNames.c_str(), connected.c_str(), droppedNames.c_str(),
        incomingNames.c_str());
    return;
  }
  verdict.warning = Format(
      "installing it replaces the trusted issuer%s %s with %s: %zu of the %zu connected devices "
      "hold certificates from %s and will be refused until they get certificates from %s",
      plural, droppedNames.c_str(), incomingNames.c_str(), verdict.devicesRefused, devices.size(), droppedNames.c_str(),
      incomingNames.c_str());
}

}  // namespace

int NormalInstallStatus(int status) {
  return status < HttpStatus::kOk || status > kHighestStatus ? HttpStatus::kInternalServerError : status;
}

std::string InstallFailureFix(int status, const std::string& reason) {
  // Only the CA can mend its own certificate.
  if (reason.find(CertStore::kIssuerOutOfDates) != std::string::npos) return CertStore::kIssuerOutOfDatesFix;
  return status >= HttpStatus::kInternalServerError
             ? "Check that the hub can write to its certificate folder, and the hub's log."
             : "Nothing was changed. Fix the problem above and try again.";
}

std::string ResponseVerdict::ErrorText(bool preview) const {
  if (zipRefused) return "this file can't be installed: " + reason;
  return (preview ? "the certificate would not be installed: " : "the certificate was not installed: ") + reason;
}

ResponseVerdict AcceptResponse(const CertLayout::HubCertPaths& paths, std::string_view zip,
                               const AcceptanceHooks& hooks) {
  ResponseVerdict verdict;
  if (std::string error; !CertTool::CheckResponse(paths, zip, verdict.files, error)) {
    verdict.status = HttpStatus::kBadRequest;
    verdict.zipRefused = true;
    verdict.reason = std::move(error);
    verdict.fix = CertTool::IsMisplacedResponse(verdict.reason) ? CertTool::kMisplacedCertificatesFix : kRefusedFix;
    return verdict;
  }

  verdict.status =
      NormalInstallStatus(hooks.checkResponse ? hooks.checkResponse(verdict.files, verdict.reason) : HttpStatus::kOk);
  if (!verdict.Installs()) {
    verdict.fix = InstallFailureFix(verdict.status, verdict.reason);
    return verdict;
  }
  JudgeIssuerChange(paths, hooks, verdict);
  return verdict;
}

}  // namespace CertPortal
