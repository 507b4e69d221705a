/*
 * Judges a CA's response zip in two steps that share one ResponseVerdict. ReadResponse fills in
 * the files or refuses the zip with a 400; JudgeResponse then lets the checkResponse hook decide
 * the status. Only a verdict that would install goes on to the issuer comparison, which can add a
 * warning and a count of refused devices but never changes the status.
 */
#include "hub/portal/setup/ResponseAcceptance.h"

#include <openssl/x509.h>

#include <algorithm>

#include "common/Text.h"
#include "hub/certs/Pem.h"
#include "hub/certs/Validation.h"
#include "hub/certs/tools/IssuerChange.h"
#include "hub/sc_transport/ScTls.h"
#include "platform/FileReading.h"

namespace CertPortal {
namespace {

constexpr int kHighestStatus = 599;

using CertStore::CertificateList;

// Compares names only and checks no signature. Bytes that do not parse as a DER name match no
// authority, so such a device is not counted.
bool Signed(std::string_view issuerNameDer, const CertificateList& authorities) {
  const auto* octets = reinterpret_cast<const unsigned char*>(issuerNameDer.data());
  const OpenSsl::NamePtr name(d2i_X509_NAME(nullptr, &octets, static_cast<long>(issuerNameDer.size())));
  return name && std::ranges::any_of(authorities, [&](const OpenSsl::X509Ptr& authority) {
           return X509_NAME_cmp(name.get(), X509_get_subject_name(authority.get())) == 0;
         });
}

// Each device whose certificate a dropped issuer signed is refused at its next connection.
void JudgeIssuerChange(const CertLayout::HubCertPaths& paths, const AcceptanceHooks& hooks, ResponseVerdict& verdict) {
  const CertTool::IssuerChange change = CertTool::JudgeIssuerChange(paths, verdict.files);
  if (!change.DropsIssuers()) return;

  const std::vector<std::string> devices =
      hooks.connectedIssuers ? hooks.connectedIssuers() : std::vector<std::string>{};
  // Counts devices, not distinct issuers: three devices that share one dropped issuer add three.
  verdict.devicesRefused = static_cast<size_t>(
      std::ranges::count_if(devices, [&](const std::string& issuer) { return Signed(issuer, change.dropped); }));
  const std::string droppedNames = change.DroppedNames();
  // With none of its devices connected now, the count says nothing of those that connect later.
  if (verdict.devicesRefused == 0) {
    // An empty list, which a missing hook also gives, gets its own wording, as "none of the 0
    // connected devices" would tell the reader nothing.
    const std::string connected = devices.empty()
                                      ? std::string("no device is connected now")
                                      : Format("none of the %zu connected devices holds a certificate from %s",
                                               devices.size(), change.DroppedNames(" or ").c_str());
    verdict.warning = CertTool::IssuerChangeWarning(change, connected);
    return;
  }
  verdict.warning = Format(
      "installing it replaces the trusted issuer%s %s with %s%s: %zu of the %zu connected devices "
      "hold certificates from %s and will be refused until they get certificates from %s",
      change.dropped.size() == 1 ? "" : "s", droppedNames.c_str(), change.IncomingNames().c_str(),
      change.KeptText().c_str(), verdict.devicesRefused, devices.size(), change.DroppedNames(" or ").c_str(),
      change.IncomingNames(" or ").c_str());
}

}  // namespace

int NormalInstallStatus(int status) {
  // A 302 passes through unchanged, while 0 or 700 becomes 500.
  return status < HttpStatus::kOk || status > kHighestStatus ? HttpStatus::kInternalServerError : status;
}

std::string InstallFailureFix(int status, const std::string& reason) {
  // Only the CA can mend its own certificate.
  if (CertStore::TellsIssuerOutOfDates(reason)) return CertStore::kIssuerOutOfDatesFix;
  // From 500 up the advice points at the hub itself; a lower status, such as 400, points back to
  // the reason shown with it.
  return status >= HttpStatus::kInternalServerError
             ? "Check that the hub can write to its certificate folder, and the hub's log."
             : "Nothing was changed. Fix the problem above and try again.";
}

std::string ResponseVerdict::ErrorText(bool preview) const {
  // A refused zip reads the same in the preview and the install, so `preview` matters only for the
  // other refusals.
  if (zipRefused) return "this file can't be installed: " + reason;
  return (preview ? "the certificate would not be installed: " : "the certificate was not installed: ") + reason;
}

ResponseVerdict AcceptResponse(const CertLayout::HubCertPaths& paths, std::string_view zip,
                               const AcceptanceHooks& hooks) {
  ResponseVerdict verdict = ReadResponse(paths, zip);
  JudgeResponse(paths, hooks, verdict);
  return verdict;
}

ResponseVerdict ReadResponse(const CertLayout::HubCertPaths& paths, std::string_view zip) {
  ResponseVerdict verdict;
  if (std::string error; !CertTool::CheckResponse(paths, zip, verdict.files, error)) {
    verdict.status = HttpStatus::kBadRequest;
    verdict.zipRefused = true;
    verdict.reason = std::move(error);
    // Reads the reason from the verdict, as `error` was moved from just above.
    verdict.fix = CertTool::ResponseRefusalFix(verdict.reason) + " The file inspector shows what is in the zip.";
  }
  return verdict;
}

void JudgeResponse(const CertLayout::HubCertPaths& paths, const AcceptanceHooks& hooks, ResponseVerdict& verdict) {
  // Without this return the hook's status would replace the 400 of the refused zip.
  if (verdict.zipRefused) return;
  // The hook writes its message straight into the verdict's reason. Without a hook the status is
  // 200 and the response counts as installable.
  verdict.status =
      NormalInstallStatus(hooks.checkResponse ? hooks.checkResponse(verdict.files, verdict.reason) : HttpStatus::kOk);
  // Only exactly 200 installs, so another success status such as 204 also ends here and gets a fix
  // text.
  if (!verdict.Installs()) {
    verdict.fix = InstallFailureFix(verdict.status, verdict.reason);
    return;
  }
  JudgeIssuerChange(paths, hooks, verdict);
}

}  // namespace CertPortal
