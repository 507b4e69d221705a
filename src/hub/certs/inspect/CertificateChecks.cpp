#include "hub/certs/inspect/CertificateChecks.h"

#include <algorithm>

#include "common/CertText.h"
#include "common/ClockSense.h"
#include "common/Text.h"
#include "hub/certs/CertificateNames.h"
#include "hub/certs/CertificateUsage.h"
#include "hub/certs/Messages.h"
#include "hub/certs/inspect/FieldText.h"

namespace CertInspect {
namespace {

using Purpose = HubTrust::Purpose;
using Revocation = HubTrust::Revocation;

constexpr char kSigned[] = "Signed by this hub's CA";
constexpr char kChains[] = "chains to the hub's issuer";
constexpr char kIssuer[] = "One of this hub's issuers";
constexpr char kInstalled[] = "installed as one (Issuer_Certificate_Files)";
constexpr int kRenewalWarningDays = 30;
constexpr char kResponseCheckAbove[] = "the check \"Installs on this hub\" above says what it lacks";

std::string OpenSslSays(int code) { return Format("OpenSSL: \"%s\"", X509_verify_cert_error_string(code)); }

// `shortfall`: what the verification found at fault; `usage`, the usage that the certificate, or an issuer of its
// chain, lacks for the purpose verified.
void AddChainFailure(Item& item, const std::string& prefix, int code, const std::string& shortfall,
                     const UsageShortfall& usage, bool hubs) {
  item.Fail(kSigned, prefix + OpenSslSays(code) + Format(" (verify error %d)", code),
            VerifyAdvice(code, shortfall, hubs, usage));
}

// A device's certificate is told as the hub's TLS tells its refusal, so that the inspector, the log and the connection
// log say the same.
void AddDeviceChainFailure(Item& item, const CertStore::CertificateRefusal& refusal) {
  item.Fail(kSigned,
            CertStore::RefusalWhat(refusal) +
                Format(" (OpenSSL: \"%s\", verify error %d)", refusal.openSslText.c_str(), refusal.code),
            CertStore::RefusalFix(refusal));
}

// A list that is missing, out of its dates or wrongly signed is the revocation file's fault, not a certificate's.
bool IsListProblem(int code) {
  return code == X509_V_ERR_UNABLE_TO_GET_CRL || code == X509_V_ERR_CRL_HAS_EXPIRED ||
         code == X509_V_ERR_CRL_NOT_YET_VALID || code == X509_V_ERR_CRL_SIGNATURE_FAILURE;
}

void AddCaChecks(Item& item, STACK_OF(X509) * others, const HubTrust& trust) {
  item.Inform("Role", "a CA (issuer) certificate - it signs other certificates");
  if (trust.TrustsNow(item.certificate.get())) {
    item.Pass(kIssuer, kInstalled);
  } else if (trust.InResponseMode() && trust.Trusts(item.certificate.get())) {
    // Before the hub's own chain: a response that makes the issuing CA the issuer may come to a hub that sends it now.
    item.Inform(kIssuer,
                "not yet - this zip is the CA's response to this hub's request, and installing it makes this CA the "
                "hub's issuer");
  } else if (trust.InHubChain(item.certificate.get())) {
    // An issuing CA below the root that the hub trusts: sent with the hub's certificate, trusted through the root.
    item.Inform(kIssuer,
                "no, and it need not be: it is the CA after the hub's own certificate in opr-hub.pem, which the hub "
                "sends with its own so that a device that trusts the root above it verifies the hub");
  } else if (trust.RefusesOwnResponse()) {
    item.Inform(kIssuer, Format("not yet - this zip answers this hub's request, but does not install as it is: %s",
                                kResponseCheckAbove));
  } else if (!trust.HasIssuers()) {
    item.Inform(kIssuer, "not yet - the hub has no issuer installed",
                "A CARI response zip that your Certificate Authority made from the hub's request installs its CA as "
                "the hub's issuer: install it " +
                    InstallResponseWays(trust.HubOptions()) + ".");
  } else if (std::string anchor; trust.VerifyCertificate(item.certificate.get(), others, Purpose::any,
                                                         Revocation::ignore, nullptr, &anchor) == X509_V_OK) {
    // An issuing CA below the root that the hub trusts: its devices get in through the root, with their chain, unless
    // a list keeps it out.
    const std::string leads = "not itself, but it leads to " + Quoted(anchor) + ", which the hub trusts";
    std::string above;
    const int listed = trust.HasCrlFile() ? trust.VerifyCertificate(item.certificate.get(), others, Purpose::any,
                                                                    Revocation::check, &above)
                                          : X509_V_OK;
    if (listed == X509_V_ERR_CERT_REVOKED || IsListProblem(listed)) {
      return item.Warn(kIssuer,
                       leads + ", but issuer-crl.pem keeps its devices out (" + OpenSslSays(listed) +
                           (above.empty() ? "" : ": " + above) + ")",
                       "The check \"Not revoked (issuer-crl.pem)\" of a device of this CA says what to do.");
    }
    item.Inform(kIssuer, leads +
                             ": a device of this CA gets in when it sends this CA's certificate after its own, and "
                             "those of any CAs between it and " +
                             Quoted(anchor));
  } else {
    item.Inform(kIssuer, "the hub does not trust this CA",
                "To accept devices it signed, add it as the hub's second issuer, iss-2.pem: over BACnet to File 4, "
                "then ReinitializeDevice ACTIVATE_CHANGES; with POST /certs/issuer2; or copied over "
                "cert1/issuer/iss-2.pem, then restart the hub (the manual, \"Changing certificates over BACnet\", in "
                "section 3).");
  }
}

void AddResponseChainCheck(Item& item, STACK_OF(X509) * others, const HubTrust& trust, bool asHub) {
  X509* certificate = item.certificate.get();
  const bool isForThisHub = trust.IsResponseHubCertificate(item.label);
  const Purpose purpose = isForThisHub || asHub ? Purpose::server : Purpose::client;
  std::string shortfall;
  std::string anchor;
  CertStore::CertificateRefusal refusal;
  int code = trust.VerifyCertificate(certificate, others, purpose, Revocation::ignore, &shortfall, &anchor, &refusal);
  if (code == X509_V_OK && isForThisHub) {
    code = trust.VerifyCertificate(certificate, others, Purpose::client, Revocation::ignore, &shortfall, nullptr,
                                   &refusal);
  }
  if (code != X509_V_OK) {
    const bool hubs = isForThisHub || asHub || trust.IsHubCertificate(certificate);
    return AddChainFailure(item, "against the CA in this zip, ", code, shortfall, refusal.usage, hubs);
  }
  const std::string signer = NameText(X509_get_issuer_name(certificate));
  if (anchor.empty() || anchor == signer) {
    return item.Pass(kSigned, "signed by the CA in this zip (" + signer + "). Installing makes it this hub's issuer.");
  }
  // A root above the issuing CA that signed it.
  item.Pass(kSigned, "signed by " + signer + ", which leads to the CA in this zip (" + anchor +
                         "). Installing makes that CA this hub's issuer.");
}

bool IsOutsideValidity(int code) {
  return code == X509_V_ERR_CERT_HAS_EXPIRED || code == X509_V_ERR_CERT_NOT_YET_VALID;
}

// `above`: where a CA of the chain, not the certificate itself, is what the list refuses. A device's certificate is
// told as the hub's TLS tells its refusal.
void AddRevocationCheck(Item& item, int code, const std::string& above, bool asHub, const HubTrust& trust,
                        const CertStore::CertificateRefusal& refusal) {
  constexpr char kName[] = "Not revoked (issuer-crl.pem)";
  if (code == X509_V_OK) return item.Pass(kName, "not on the revocation list");
  // A file of no list at all keeps the hub from listening: no CA's list is what is missing.
  if (const std::string& instead = trust.CrlFileHoldsNoList(); !instead.empty()) {
    return item.Fail(kName, "issuer-crl.pem: " + instead + ", so the hub does not listen",
                     "Copy your Certificate Authority's revocation list over issuer-crl.pem in the hub's certificate "
                     "folder, in PEM or DER form, or remove the file to stop checking revocation (the manual, section "
                     "8).");
  }
  if (IsOutsideValidity(code)) return item.Inform(kName, "not checked: the certificate is outside its validity");
  // The hub does not check its own certificate against its lists: the devices of its CA are what it refuses.
  const std::string says = OpenSslSays(code) + (above.empty() ? "" : ": " + above);
  if (asHub && IsListProblem(code)) {
    return item.Warn(kName, says,
                     VerifyAdvice(code, above) +
                         " This certificate needs no change: the list keeps out the devices of its CA (Status, "
                         "\"Revocation lists current\").");
  }
  if (asHub) return item.Fail(kName, says, VerifyAdvice(code, above));
  item.Fail(kName, CertStore::RefusalWhat(refusal) + " (" + OpenSslSays(code) + ")", CertStore::RefusalFix(refusal));
}

void AddVerifiedChainChecks(Item& item, STACK_OF(X509) * others, const HubTrust& trust, bool asHub) {
  X509* certificate = item.certificate.get();
  const Purpose purpose = asHub ? Purpose::server : Purpose::client;
  std::string shortfall;
  CertStore::CertificateRefusal refusal;
  if (const int code =
          trust.VerifyCertificate(certificate, others, purpose, Revocation::ignore, &shortfall, nullptr, &refusal)) {
    return asHub ? AddChainFailure(item, "", code, shortfall, refusal.usage, asHub)
                 : AddDeviceChainFailure(item, refusal);
  }
  item.Pass(kSigned, Format("%s, with the usage a %s needs", kChains, asHub ? "hub" : "device"));
  if (!trust.HasCrlFile()) return;
  std::string above;
  const int code = trust.VerifyCertificate(certificate, others, purpose, Revocation::check, &above, nullptr, &refusal);
  AddRevocationCheck(item, code, above, asHub, trust, refusal);
}

void AddChainChecks(Item& item, STACK_OF(X509) * others, const HubTrust& trust, bool asHub) {
  if (!trust.HasIssuers() && trust.FolderIsMissing()) {
    item.Inform(kSigned, "not checked: the hub's certificate folder was not found");
  } else if (!trust.HasIssuers() && trust.RefusesOwnResponse()) {
    item.Inform(kSigned, Format("not checked: the hub has no issuer yet, and this zip, which would bring it, does not "
                                "install as it is: %s",
                                kResponseCheckAbove));
  } else if (!trust.HasIssuers()) {
    item.Warn(kSigned, "the hub has no issuer certificate to check against",
              "Install the CARI response zip that your Certificate Authority made from the hub's request " +
                  InstallResponseWays(trust.HubOptions()) +
                  ": it brings the CA's certificate, which the hub then trusts (cert1/issuer/iss-1.pem).");
  } else {
    AddVerifiedChainChecks(item, others, trust, asHub);
  }
  if (!trust.HasCrlFile()) item.Inform("Not revoked", "the hub has no issuer-crl.pem, so revocation isn't checked");
}

// A CA's certificate is renewed by the CA itself, and while it is out of its dates no certificate that it signed
// verifies.
void AddValidityCheck(Item& item, bool isCa, bool hubs = false) {
  constexpr char kName[] = "Valid now";
  const ASN1_TIME* notBefore = X509_get0_notBefore(item.certificate.get());
  const ASN1_TIME* notAfter = X509_get0_notAfter(item.certificate.get());
  const TimeLeft left = DaysUntil(notAfter);
  if (DaysUntil(notBefore).IsAhead()) {
    // By a clock that looks right, the CA dated the certificate ahead: only the hub's clock judges it.
    const bool clockLooksRight = ReadClock(std::time(nullptr), ProgramBuildDate()) == ClockReading::plausible;
    const std::string signAgain = isCa ? "the CA make its own certificate again, dated from today"
                                       : std::string("the CA sign it again, dated from today, from ") +
                                             (hubs ? "the hub's same request" : "the device's CSR");
    item.Fail(
        kName, "not valid until " + TimeText(notBefore),
        clockLooksRight
            ? "Its CA dated it ahead: it serves from that date on. Wait until then, or have " + signAgain + "."
            : "This computer's clock looks wrong (Status, \"Clock looks right\"): if it is behind, set it. If it is "
              "right, have " +
                  signAgain + ".");
  } else if (left.HasPassed()) {
    item.Fail(kName, "expired " + TimeText(notAfter),
              isCa ? "This CA's own certificate has run out, so no certificate that it signed verifies: the CA must "
                     "renew it (for the same key, with a later end date), and the hub and the devices must be given "
                     "the renewed one."
                   : std::string("Sign a new certificate from ") + (hubs ? kHubRequestAgain : "the device's CSR."));
  } else if (left.days >= kRenewalWarningDays) {
    item.Pass(kName, Format("%d days left", left.days));
  } else {
    item.Warn(kName, Format("expires in %d days", left.days),
              isCa ? "Have the CA renew its own certificate soon (for the same key, with a later end date)."
                   : "Renew it soon: sign a new certificate from the same CSR.");
  }
}

// A certificate without the extension allows every usage.
bool AllowsExtendedUsage(const X509* certificate, int usageNid) {
  const OpenSsl::Handle<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free> usages(
      static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr)));
  for (int index = 0; index < sk_ASN1_OBJECT_num(usages.get()); ++index) {
    if (OBJ_obj2nid(sk_ASN1_OBJECT_value(usages.get(), index)) == usageNid) return true;
  }
  return !usages;
}

std::string YesOrNo(bool allowed) { return allowed ? "yes" : "NO"; }

void AddExtendedKeyUsageCheck(Item& item, bool asHub) {
  constexpr char kName[] = "Extended Key Usage";
  const bool client = AllowsExtendedUsage(item.certificate.get(), NID_client_auth);
  const bool server = AllowsExtendedUsage(item.certificate.get(), NID_server_auth);
  const std::string detail = asHub ? "serverAuth " + YesOrNo(server) + ", clientAuth " + YesOrNo(client)
                                   : "clientAuth " + YesOrNo(client) + (server ? ", serverAuth yes" : "");
  if (client && (server || !asHub)) return item.Pass(kName, detail);
  item.Fail(
      kName, detail,
      asHub
          ? "A hub certificate needs serverAuth (devices connect to it) and clientAuth (it connects to other hubs): " +
                UsageLineAdvice(kHubUsageLine) + "."
          : "A device certificate needs clientAuth. Have the CA sign a new one from the device's CSR: " +
                UsageLineAdvice(kDeviceUsageLine) + ".");
}

// KeyUsage ::= BIT STRING, its bits named as in RFC 5280 section 4.2.1.3.
constexpr const char* kKeyUsageBits[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                         "dataEncipherment", "keyAgreement",   "keyCertSign",
                                         "cRLSign",          "encipherOnly",   "decipherOnly"};

void AddKeyUsageCheck(Item& item) {
  constexpr int kDigitalSignatureBit = 0;
  const OpenSsl::Handle<ASN1_BIT_STRING, ASN1_BIT_STRING_free> usage(
      static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(item.certificate.get(), NID_key_usage, nullptr, nullptr)));
  if (!usage) return;
  std::string held;
  for (int bit = 0; bit < static_cast<int>(std::size(kKeyUsageBits)); ++bit) {
    if (ASN1_BIT_STRING_get_bit(usage.get(), bit)) held += (held.empty() ? "" : ", ") + std::string(kKeyUsageBits[bit]);
  }
  if (ASN1_BIT_STRING_get_bit(usage.get(), kDigitalSignatureBit)) return item.Pass("Key Usage", held);
  item.Fail("Key Usage", "no digitalSignature" + (held.empty() ? std::string() : " (it holds " + held + ")"),
            "TLS 1.3 needs digitalSignature. Have the CA sign a new certificate with it.");
}

// The checklist's own rule, so that an install that the inspector passes does not turn its row yellow.
void AddDialledNameCheck(Item& item, const HubTrust& trust) {
  const std::string host = trust.UnnamedDialledHost(item.certificate.get());
  if (host.empty()) return;
  const CertificateNames names = NamesOf(item.certificate.get());
  item.Warn("Names the address devices dial", UnnamedDialledHostText(trust.DialledUri(), names, "this certificate"),
            DialledNameFix(host, AdapterAddressNamed(names, ListIPv4Adapters())));
}

// The row that a certificate's acceptance, or an issuer's trust, rests on.
bool IsTrustPass(const Check& check) {
  return check.status == Status::pass && ((check.name == kSigned && check.detail.starts_with(kChains)) ||
                                          (check.name == kIssuer && check.detail == kInstalled));
}

}  // namespace

void PromiseAcceptance(Item& item) {
  const auto trust = std::ranges::find_if(item.checks, IsTrustPass);
  const bool anyFails =
      std::ranges::any_of(item.checks, [](const Check& check) { return check.status == Status::fail; });
  if (trust == item.checks.end() || anyFails) return;
  if (trust->name == kIssuer) {
    trust->detail = "the hub trusts devices this CA signed (Issuer_Certificate_Files)";
  } else {
    trust->detail += " - the hub's TLS check will accept it";
  }
}

bool IsCa(const Item& item) { return item.certificate && X509_check_ca(item.certificate.get()) != 0; }

void AddCertificateChecks(Item& item, STACK_OF(X509) * otherCertificates, const HubTrust& trust, bool asHub) {
  if (IsCa(item)) {
    AddCaChecks(item, otherCertificates, trust);
    AddValidityCheck(item, /*isCa=*/true);
  } else {
    // The hub's own, whichever way it came, must serve as the hub's, and is told to get signed from the hub's
    // request, not a device's: a certificate for the hub's key is no device's.
    const bool hubs =
        asHub || trust.IsResponseHubCertificate(item.label) || trust.IsHubCertificate(item.certificate.get());
    if (trust.InResponseMode()) {
      AddResponseChainCheck(item, otherCertificates, trust, hubs);
    } else {
      AddChainChecks(item, otherCertificates, trust, hubs);
    }
    item.Pass("Not a CA certificate", "CA:FALSE - an operational certificate, as it should be");
    AddValidityCheck(item, /*isCa=*/false, hubs);
    AddExtendedKeyUsageCheck(item, hubs);
    AddKeyUsageCheck(item);
    AddDialledNameCheck(item, trust);
  }
  item.AddKeyStrengthCheck(X509_get0_pubkey(item.certificate.get()));
}

}  // namespace CertInspect
