/*
 * Judges certificates and revocation lists against what the hub trusts, and words advice for the
 * errors that OpenSSL gives. The constructor reads the issuers, lists, keys and chain from the
 * hub's folder once, and later answers rest on those copies. ConsiderResponse has to run before
 * the verifications that should see a response: once it has stored the response's CAs, they take
 * the place of the installed issuers as anchors. VerifyCertificate builds a fresh store for each
 * call, and its code and `shortfall` are what VerifyAdvice turns into text.
 */
#include "hub/certs/inspect/HubTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>

#include "common/CertText.h"
#include "common/Text.h"
#include "hub/certs/CertificateNames.h"
#include "hub/certs/CertificateUsage.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/RevocationCheck.h"
#include "hub/certs/RevocationFile.h"
#include "hub/certs/Validation.h"
#include "hub/certs/cari/CariTree.h"
#include "hub/certs/cari/CariZip.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace CertInspect {
namespace {

// X509_cmp compares whole certificates, not names or keys: a CA's renewed certificate is a
// different one here, even with the same name and key.
bool Contains(const CertStore::CertificateList& list, const X509* certificate) {
  return std::ranges::any_of(list, [&](const auto& listed) { return X509_cmp(listed.get(), certificate) == 0; });
}

// A certificate that stands in both issuer files, or twice in one, is kept once, at its first
// place.
CertStore::CertificateList HubIssuers(const CertLayout::HubCertPaths& paths) {
  CertStore::CertificateList issuers;
  for (const std::string& path : {paths.issuer1, paths.issuer2}) {
    for (OpenSsl::X509Ptr& issuer : CertStore::FindPemCertificates(ReadWholeFile(path))) {
      if (!Contains(issuers, issuer.get())) issuers.push_back(std::move(issuer));
    }
  }
  return issuers;
}

// An opr-*.pem entry of the zip, PEM or DER, holds a certificate for one of `keys`.
bool HoldsCertificateOf(const CertTool::HubKeys& keys, std::string_view zip) {
  Cari::Tree tree;
  if (std::string error; !Cari::ReadZip(zip, tree, error)) return false;
  return std::ranges::any_of(tree.files, [&keys](const auto& file) {
    // The file name alone counts, whatever folder of the zip it stands in.
    if (!Cari::FileName(file.first).starts_with("opr-")) return false;
    CertStore::CertificateList certificates = CertStore::FindPemCertificates(file.second);
    // Without a PEM block the entry is tried as a single certificate. That attempt can put a null
    // in the list, which the test below passes over.
    if (certificates.empty()) certificates.push_back(CertStore::ParseCertificate(file.second));
    return std::ranges::any_of(certificates, [&keys](const OpenSsl::X509Ptr& certificate) {
      return certificate && CertTool::HubKeyOf(keys, certificate.get()) != nullptr;
    });
  });
}

}  // namespace

// Members are built in the order in which the class declares them. listCas_ is worked out from
// issuers_ and hubChain_, so it must stay declared after both. hasCrlFile_ is kept apart from
// crls_ because a file that exists but holds no list is another case than no file at all.
HubTrust::HubTrust(const CertLayout::HubCertPaths& paths, HubFacts facts)
    : issuers_(HubIssuers(paths)),
      crls_(CertStore::ParseRevocationLists(ReadWholeFile(paths.issuerCrl))),
      hasCrlFile_(PathExists(paths.issuerCrl)),
      facts_(std::move(facts)),
      hubKeys_(CertTool::LoadHubKeys(paths)),
      hubChain_(CertStore::CertificatesAfterFirst(ReadWholeFile(paths.opr))),
      listCas_(CertStore::CasNeedingLists(issuers_, hubChain_)) {
  if (hasCrlFile_ && crls_.empty()) noListText_ = CertStore::ReadRevocationFile(paths.issuerCrl).instead;
}

bool HubTrust::IsHubCertificate(const X509* certificate) const {
  return CertTool::HubKeyOf(hubKeys_, certificate) != nullptr;
}

// Empty has three meanings here: no URI is known, the certificate is for none of the hub's keys,
// or the host is named. The leading :: is needed to reach the free function, since this member of
// the same name hides it.
std::string HubTrust::UnnamedDialledHost(const X509* certificate) const {
  if (facts_.dialledUri.empty() || !CertTool::HubKeyOf(hubKeys_, certificate)) return {};
  return ::UnnamedDialledHost(facts_.dialledUri, NamesOf(certificate));
}

void HubTrust::ConsiderResponse(const CertLayout::HubCertPaths& paths, std::string_view zip) {
  CertTool::ResponseFiles files;
  std::string reasonNotShown;
  // A response is judged by what installing it makes the hub trust; whether that drops an issuer that devices use is
  // the install's own check.
  if (!CertTool::CheckResponse(paths, zip, files, reasonNotShown)) {
    // Tells a zip that was made for this hub but cannot be installed from one that has nothing to
    // do with its keys. Either way the trust stays as the constructor read it.
    refusesOwnResponse_ = HoldsCertificateOf(hubKeys_, zip);
    return;
  }
  response_.certificateEntry = files.zipName;
  // These links may complete a chain from now on, but listCas_ is not worked out again: revocation
  // lists are still judged by the chains installed now.
  for (OpenSsl::X509Ptr& link : CertStore::CertificatesAfterFirst(files.certificatePem))
    hubChain_.push_back(std::move(link));
  // The first certificate stored here switches InResponseMode on, and Anchors then gives the
  // response's CAs alone, even where issuers are installed.
  for (const std::string& pem : files.issuerPems) {
    for (auto& issuer : CertStore::FindPemCertificates(pem)) response_.certificates.push_back(std::move(issuer));
  }
}

// In response mode an installed issuer that the response does not hold is not trusted here;
// TrustsNow still finds it.
bool HubTrust::Trusts(const X509* certificate) const { return Contains(Anchors(), certificate); }

bool HubTrust::TrustsNow(const X509* certificate) const { return Contains(issuers_, certificate); }

bool HubTrust::InHubChain(const X509* certificate) const { return Contains(hubChain_, certificate); }

// Two CAs can share a name, as after a change of key, so a signature that does not fit is no final
// answer. If the first CA named X did not sign the list but the second did, `found` becomes
// otherKey and the next round returns trusted.
HubTrust::ListIssuer HubTrust::IssuerOf(X509_CRL* list) const {
  if (issuers_.empty()) return ListIssuer::noIssuers;
  ListIssuer found = ListIssuer::notTrusted;
  for (const OpenSsl::X509Ptr& issuer : listCas_) {
    if (X509_NAME_cmp(X509_get_subject_name(issuer.get()), X509_CRL_get_issuer(list)) != 0) continue;
    if (X509_CRL_verify(list, X509_get0_pubkey(issuer.get())) == 1) return ListIssuer::trusted;
    found = ListIssuer::otherKey;
  }
  ERR_clear_error();
  return found;
}

std::string HubTrust::IssuerNames() const {
  std::vector<std::string> names;
  for (const OpenSsl::X509Ptr& issuer : issuers_) {
    std::string name = NameText(X509_get_subject_name(issuer.get()));
    // Compared by the text shown, so two certificates of one CA give one name.
    if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  return CertStore::QuotedNameList(names);
}

// Goes by name alone: a list signed with another key still counts as that CA's here, and IssuerOf
// is what tells the difference. With no lists at all, all the CAs are named.
std::vector<std::string> HubTrust::IssuersWithoutList(const std::vector<X509_CRL*>& lists) const {
  std::vector<std::string> names;
  for (const OpenSsl::X509Ptr& issuer : listCas_) {
    const bool listed = std::ranges::any_of(lists, [&issuer](X509_CRL* list) {
      return X509_NAME_cmp(X509_get_subject_name(issuer.get()), X509_CRL_get_issuer(list)) == 0;
    });
    std::string name = NameText(X509_get_subject_name(issuer.get()));
    if (!listed && std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

// The three out parameters may be null and are written just where they apply, so callers should
// pass them in empty. Failure to set up the verification returns X509_V_ERR_OUT_OF_MEM before any
// of them is touched.
int HubTrust::VerifyCertificate(X509* certificate, STACK_OF(X509) * otherCertificates, Purpose purpose,
                                Revocation revocation, std::string* shortfall, std::string* anchor,
                                CertStore::CertificateRefusal* refusal) const {
  const OpenSsl::StorePtr store(X509_STORE_new());
  const OpenSsl::StoreContextPtr context(X509_STORE_CTX_new());
  if (!store || !context) return X509_V_ERR_OUT_OF_MEM;

  // Inside this loop `anchor` is the certificate and hides the out parameter of the same name. The
  // store takes its own reference, so the lists keep theirs.
  for (const auto& anchor : Anchors()) X509_STORE_add_cert(store.get(), anchor.get());
  CertStore::TrustIssuersAsAnchors(store.get());
  CertStore::HoldToTlsSecurityLevel(store.get());
  // The two modes differ in time as well as in revocation: an expired certificate can pass with
  // `ignore`, but fails with X509_V_ERR_CERT_HAS_EXPIRED with `check`. Delta lists stay out of the
  // store, and the check is switched on even if no list was added.
  if (revocation == Revocation::check) {
    for (const auto& crl : crls_) {
      if (!CertStore::IsDeltaList(crl.get())) X509_STORE_add_crl(store.get(), crl.get());
    }
    CertStore::CheckRevocationOfEveryLink(store.get());
  } else {
    // The validity period has a check of its own, so that an expired certificate is one problem, not two.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_NO_CHECK_TIME);
  }
  // As the hub's TLS does, the CAs after the hub's certificate in its file complete a chain that lacks them.
  const OpenSsl::BorrowedX509StackPtr untrusted(otherCertificates ? sk_X509_dup(otherCertificates)
                                                                  : sk_X509_new_null());
  if (!untrusted) return X509_V_ERR_OUT_OF_MEM;
  // Pushed onto a copy, so the caller's stack stays as it was. Neither sk_X509_dup nor
  // sk_X509_push takes a reference: the certificates must outlive the verification, which
  // hubChain_ and the caller see to. They can only bridge a gap, for the chain must still end at
  // an anchor.
  for (const OpenSsl::X509Ptr& link : hubChain_) sk_X509_push(untrusted.get(), link.get());
  if (X509_STORE_CTX_init(context.get(), store.get(), certificate, untrusted.get()) != 1) return X509_V_ERR_OUT_OF_MEM;
  // Has to follow X509_STORE_CTX_init, which sets the context up afresh and would undo a purpose
  // or callback given earlier.
  X509_STORE_CTX_set_purpose(context.get(), static_cast<int>(purpose));
  X509_STORE_CTX_set_verify_cb(context.get(), CertStore::SpareTrustedCaFromListAbove);
  if (X509_verify_cert(context.get()) == 1) {
    const STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get());
    // The chain runs from the certificate upwards, so its last entry is the CA it reached: with a
    // certificate, an issuing CA and a root, index 3 - 1 = 2 is the root.
    if (anchor && sk_X509_num(chain) > 0) {
      *anchor = NameText(X509_get_subject_name(sk_X509_value(chain, sk_X509_num(chain) - 1)));
    }
    return X509_V_OK;
  }
  const int code = X509_STORE_CTX_get_error(context.get());
  if (refusal) {
    // Counts what the caller gave, not the links added from hubChain_.
    const bool othersGiven = otherCertificates && sk_X509_num(otherCertificates) > 0;
    *refusal = CertStore::JudgeRefusal(context.get(), othersGiven, static_cast<int>(purpose));
  }
  if (shortfall && code == X509_V_ERR_INVALID_PURPOSE) {
    *shortfall = PurposeShortfallText(context.get(), static_cast<int>(purpose));
  }
  // This text and those below replace an earlier one, each when it has something to say, so the
  // last that applies is what the caller gets.
  if (std::string weak = CertStore::TooWeakForTlsText(context.get(), code); shortfall && !weak.empty()) {
    *shortfall = std::move(weak);
  }
  if (std::string above = CertStore::ListAboveText(context.get(), code); shortfall && !above.empty()) {
    *shortfall = std::move(above);
  }
  // Past the first link the chain ends below a CA that neither it nor the issuers hold.
  const X509* end = X509_STORE_CTX_get_current_cert(context.get());
  // Depth 0 is the certificate itself. If its issuing CA was found but that CA's root was not, the
  // error stands at depth 1 and the text names the issuing CA and the root. If not even the
  // issuing CA was found, the depth is 0 and `shortfall` gets nothing here, which VerifyAdvice
  // words differently.
  if (shortfall && end && X509_STORE_CTX_get_error_depth(context.get()) > 0 &&
      (code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT)) {
    *shortfall = Format("the last CA certificate of its chain, \"%s\", was issued by \"%s\"",
                        NameText(X509_get_subject_name(end)).c_str(), NameText(X509_get_issuer_name(end)).c_str());
  }
  return code;
}

// Purpose and strength are dealt with before the switch, since their advice comes from the details
// found and not from the code alone. In several cases below, an empty `shortfall` means that the
// fault lies with the certificate itself and a filled one that it lies with a CA above it.
std::string VerifyAdvice(int code, const std::string& shortfall, bool hubs, const UsageShortfall& usage) {
  // OpenSSL names one error for both extensions; the certificate at fault says which it is.
  if (code == X509_V_ERR_INVALID_PURPOSE && usage.Found()) {
    const bool own = !usage.OfIssuer();
    if (own && usage.OfExtendedKeyUsage()) {
      // Only a hub's certificate needs serverAuth; a device's needs clientAuth alone.
      const std::string line = hubs || usage.usage == "serverAuth" ? kHubUsageLine : kDeviceUsageLine;
      return Format(
          "OpenSSL refuses it because %s. Have the CA sign a new one with the line %s (for openssl x509 "
          "-req, in the file given to -extfile; the manual, section 3).",
          usage.Text().c_str(), line.c_str());
    }
    // Left for the certificate's own shortfalls outside the Extended Key Usage, and for all those
    // of a CA above it, which a new certificate from the same CA would not mend.
    return "OpenSSL refuses it because " + usage.Text() + "." +
           (own ? " Have the CA sign a new one with it." : " That CA's certificate must allow it too.");
  }
  // The certificate at fault, its digest or key, and what the CA must do.
  if (CertStore::CauseOfCode(code) == CertStore::RefusalCause::tooWeak && !shortfall.empty()) return shortfall + ".";
  switch (code) {
    // Four codes with one meaning for the reader: the chain reached no CA that the hub trusts. A
    // self-signed certificate is among them, alone or at the end of a chain.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      // The CA has done its part: the folder lacks a CA of its chain, as the middle level of a CA of three.
      if (hubs && !shortfall.empty()) {
        return "OpenSSL refuses it because " + shortfall +
               ", which the hub holds nowhere. Put that CA's certificate after the last one in opr-hub.pem, or, where "
               "it is the root, in iss-1.pem (the manual, \"A CA with a root and an issuing CA\", in section 3). The "
               "certificates themselves can stay as they are.";
      }
      // Here the break is at the hub's certificate itself: no CA that signed it was found, so
      // there is no CA to name.
      if (hubs) {
        return "The hub's issuers (iss-1.pem, iss-2.pem) do not lead to the CA that signed this certificate. Install "
               "the CARI response that it came in, which holds that CA's certificate; for an issuing CA below a root, "
               "the issuing CA's certificate goes after the hub's in opr-hub.pem (the manual, \"A CA with a root and "
               "an issuing CA\", in section 3).";
      }
      // A device gets this text even when `shortfall` names a CA further up.
      return "This certificate was not signed by a CA this hub trusts. Have the hub's Certificate Authority sign the "
             "device's CSR, or add the device's CA to the hub as an issuer (File 4 / POST /certs/issuer2).";
    case X509_V_ERR_UNABLE_TO_GET_CRL:
      // Past the first link: a CA between the certificate and the CA that the hub trusts.
      if (!shortfall.empty()) {
        return "OpenSSL refuses it because " + shortfall +
               ": issuer-crl.pem must hold a current list from every CA of the chain, up to the one that the hub "
               "trusts. Add that CA's list to the file, or remove the file.";
      }
      return "issuer-crl.pem exists but has no CRL from this certificate's issuer, so the hub refuses it. Add that "
             "CA's CRL to the file, or remove the file.";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "The certificate is not valid yet: \"Valid now\" below says until when, and what to do.";
    // kHubRequestAgain ends with its own full stop, as the device's text does, so none is added.
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return std::string("The certificate has expired. Have your Certificate Authority sign a new one from ") +
             (hubs ? kHubRequestAgain : "the device's CSR.");
    case X509_V_ERR_CRL_HAS_EXPIRED:
      return "The CRL in issuer-crl.pem is past its next-update date. Publish a fresh CRL.";
    case X509_V_ERR_CRL_NOT_YET_VALID:
      return "The CRL in issuer-crl.pem was issued after this computer's clock. Check the date and time on this "
             "computer; if they are right, have the CA issue the list again.";
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
      return "The CRL in issuer-crl.pem that names this certificate's issuer was not signed with that CA's key. "
             "Copy the list that the CA issued itself into the file.";
    // A filled `shortfall` means that a CA of the chain is revoked. A new certificate from that CA
    // would be refused again, so the advice is to turn to another.
    case X509_V_ERR_CERT_REVOKED:
      if (!shortfall.empty()) {
        return "OpenSSL refuses it because " + shortfall +
               " (issuer-crl.pem), which keeps out every certificate below that CA. Have a CA that is not revoked "
               "issue a new one.";
      }
      return "The certificate is on the hub's revocation list (issuer-crl.pem). Issue a new one.";
    // Reached when `usage` found nothing, as when the caller passes none. It therefore names the
    // needs of both a device and a hub.
    case X509_V_ERR_INVALID_PURPOSE:
      return "The certificate's Extended Key Usage doesn't allow this use. A device needs clientAuth; a hub needs "
             "serverAuth and clientAuth. Have the CA sign a new one with the usages it needs: the line " +
             std::string(kDeviceUsageLine) + " for a device, " + kHubUsageLine +
             " for a hub (for openssl x509 -req, in the file given to -extfile; the manual, section 3).";
    // Leans on the caller showing OpenSSL's own error text above this advice.
    default:
      return "See the OpenSSL error above.";
  }
}

}  // namespace CertInspect
