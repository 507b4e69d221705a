#include "hub/portal/setup/ResponseAcceptance.h"

#include <openssl/x509.h>

#include <algorithm>

#include "common/Text.h"
#include "hub/certs/Pem.h"
#include "hub/sc_transport/ScTls.h"
#include "platform/FileReading.h"

namespace CertPortal {
namespace {

constexpr int kHighestStatus = 599;

constexpr char kRefusedFix[] =
    "Use the CARI response your Certificate Authority made from THIS hub's request (step 2). The file inspector shows "
    "what is in the zip.";

void AddName(std::vector<std::string>& names, const X509* certificate) {
  std::string name = CertificateNameText(X509_get_subject_name(certificate));
  if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
}

std::vector<std::string> InstalledIssuerNames(const CertLayout::HubCertPaths& paths) {
  std::vector<std::string> names;
  for (const std::string& path : {paths.issuer1, paths.issuer2}) {
    for (const OpenSsl::X509Ptr& issuer : CertStore::FindPemCertificates(ReadWholeFile(path))) {
      AddName(names, issuer.get());
    }
  }
  return names;
}

std::vector<std::string> NewIssuerNames(const CertTool::ResponseFiles& files) {
  std::vector<std::string> names;
  for (const std::string& pem : files.issuerPems) {
    if (const OpenSsl::X509Ptr issuer = CertStore::ParseCertificate(pem)) AddName(names, issuer.get());
  }
  return names;
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "\"" : " and \"") + name + "\"";
  return text;
}

// The install replaces both issuer files, so an issuer that the response does not bring is no longer trusted, and
// each device whose certificate it signed is refused at its next connection.
void JudgeIssuerChange(const CertLayout::HubCertPaths& paths, const AcceptanceHooks& hooks, ResponseVerdict& verdict) {
  const std::vector<std::string> incoming = NewIssuerNames(verdict.files);
  std::vector<std::string> dropped = InstalledIssuerNames(paths);
  std::erase_if(dropped, [&](const std::string& name) { return std::ranges::find(incoming, name) != incoming.end(); });
  if (dropped.empty() || incoming.empty()) return;

  const std::vector<std::string> devices =
      hooks.connectedIssuers ? hooks.connectedIssuers() : std::vector<std::string>{};
  verdict.devicesRefused = static_cast<size_t>(std::ranges::count_if(
      devices, [&](const std::string& issuer) { return std::ranges::find(dropped, issuer) != dropped.end(); }));
  verdict.warning = Format(
      "installing it replaces the trusted issuer%s %s with %s: %zu of the %zu connected devices "
      "hold certificates from %s and will be refused until they get certificates from %s",
      dropped.size() == 1 ? "" : "s", QuotedList(dropped).c_str(), QuotedList(incoming).c_str(), verdict.devicesRefused,
      devices.size(), QuotedList(dropped).c_str(), QuotedList(incoming).c_str());
}

}  // namespace

int NormalInstallStatus(int status) {
  return status < HttpStatus::kOk || status > kHighestStatus ? HttpStatus::kInternalServerError : status;
}

std::string InstallFailureFix(int status) {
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
    verdict.fix = kRefusedFix;
    return verdict;
  }

  verdict.status =
      NormalInstallStatus(hooks.checkResponse ? hooks.checkResponse(verdict.files, verdict.reason) : HttpStatus::kOk);
  if (!verdict.Installs()) {
    verdict.fix = InstallFailureFix(verdict.status);
    return verdict;
  }
  JudgeIssuerChange(paths, hooks, verdict);
  return verdict;
}

}  // namespace CertPortal
