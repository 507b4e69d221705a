#include "hub/certs/inspect/CrossChecks.h"

#include "common/CertText.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/RevocationFile.h"
#include "hub/certs/inspect/CertificateChecks.h"

namespace CertInspect {
namespace {

OpenSsl::BorrowedX509StackPtr OtherCertificates(const ItemList& items, const Item& own) {
  OpenSsl::BorrowedX509StackPtr others(sk_X509_new_null());
  for (const Item& item : items) {
    if (others && item.certificate && &item != &own) sk_X509_push(others.get(), item.certificate.get());
  }
  return others;
}

// Null for an item that no device's private key could belong to.
const EVP_PKEY* PublicKeyToMatch(const Item& item) {
  if (item.certificate) return IsCa(item) ? nullptr : X509_get0_pubkey(item.certificate.get());
  return item.request ? X509_REQ_get0_pubkey(item.request.get()) : nullptr;
}

void AddMatchChecks(Item& keyItem, Item& partner, bool matches) {
  const std::string keyCheck = "Matches " + partner.label;
  const std::string partnerCheck = "Matches the private key " + keyItem.label;
  if (matches) {
    keyItem.Pass(keyCheck, "this key belongs to it");
    partner.Pass(partnerCheck, "the key in the same upload belongs to it");
  } else {
    keyItem.Fail(keyCheck, "this key is NOT the one in it",
                 "The key and the certificate/CSR are from different sets. Find the key that was made with this CSR.");
    partner.Fail(partnerCheck, "the key in the same upload is a different one", {});
  }
}

void MatchKey(Findings& findings, Item& keyItem) {
  bool hasPartner = false;
  for (Item& partner : findings.Items()) {
    const EVP_PKEY* publicKey = PublicKeyToMatch(partner);
    if (!publicKey) continue;
    if (!findings.AllowKeyComparison()) return;
    hasPartner = true;
    AddMatchChecks(keyItem, partner, EVP_PKEY_eq(keyItem.key.get(), publicKey) == 1);
  }
  if (!hasPartner) keyItem.Inform("Matches a certificate", "no certificate or CSR in the same upload to compare with");
}

// A list in issuer-crl.pem serves the CA it names; each CA that the hub trusts needs one of its own there.
void AddListIssuerCheck(Item& item, const HubTrust& trust) {
  constexpr char kName[] = "Issued by one of this hub's issuers";
  const std::string issuer = Quoted(NameText(X509_CRL_get_issuer(item.crl.get())));
  switch (trust.IssuerOf(item.crl.get())) {
    case HubTrust::ListIssuer::noIssuers:
      return item.Inform(kName, "the hub has no issuer certificate to check against");
    case HubTrust::ListIssuer::trusted:
      // A delta list is left unread: its "Full list" check says what the hub needs instead.
      if (CertStore::IsDeltaList(item.crl.get())) {
        return item.Inform(kName, "signed by " + issuer + ", but as a delta list the hub does not check against it");
      }
      return item.Pass(kName, "signed by " + issuer + ": the hub checks the certificates that CA issued against it");
    case HubTrust::ListIssuer::otherKey:
      return item.Fail(kName, "it names " + issuer + ", which the hub trusts, but that CA's key did not sign it",
                       "Get the list that the CA issued itself: in issuer-crl.pem this one makes the hub refuse every "
                       "device of that CA (\"CRL signature failure\").");
    case HubTrust::ListIssuer::notTrusted:
      return item.Warn(
          kName, "it is from " + issuer + ", a CA that this hub does not trust",
          "In issuer-crl.pem it serves only for a device that sends that CA in its chain, below a CA "
          "that the hub trusts. Each CA that the hub trusts (" +
              trust.IssuerNames() +
              ") needs a current list of its own there, and so does each CA between it and the devices, or "
              "the hub refuses every device below it (\"unable to get certificate CRL\").");
  }
}

// As issuer-crl.pem the file keeps out every device of a trusted CA that has no list in it. A file of other CAs' lists
// alone is told so by each list's own check.
void AddCoverageCheck(Findings& findings, const HubTrust& trust) {
  std::vector<X509_CRL*> lists;
  Item* first = nullptr;
  bool anyTrusted = false;
  for (Item& item : findings.Items()) {
    // The hub reads no delta list, so one covers no CA.
    if (!item.crl || CertStore::IsDeltaList(item.crl.get())) continue;
    if (!first) first = &item;
    lists.push_back(item.crl.get());
    anyTrusted |= trust.IssuerOf(item.crl.get()) == HubTrust::ListIssuer::trusted;
  }
  const std::vector<std::string> missing = anyTrusted ? trust.IssuersWithoutList(lists) : std::vector<std::string>{};
  if (missing.empty()) return;
  first->Warn("Lists of every CA this hub trusts",
              "none from " + CertStore::QuotedNameList(missing) + ", which the hub also trusts",
              "As issuer-crl.pem this file keeps out every device of " +
                  std::string(missing.size() == 1 ? "that CA" : "those CAs") +
                  " (\"unable to get certificate CRL\"): add the current list of each CA that the hub trusts to it "
                  "(cat joins them).");
}

// A file with a second certificate of the hub's key, as when the CA signed the hub's request twice: TLS sends the
// first, and the other after it as though it were a CA. The hub's installed file is judged so, and any other file whose
// first certificate is for the hub's key, as the installed file is given to --inspect.
void AddSecondHubCertificateChecks(Findings& findings, const HubTrust& trust, bool asHub) {
  const Item* first = nullptr;
  for (Item& item : findings.Items()) {
    const EVP_PKEY* publicKey = item.certificate ? PublicKeyToMatch(item) : nullptr;
    if (!publicKey) continue;
    if (!first) {
      if (!asHub && !trust.IsHubCertificate(item.certificate.get())) return;
      first = &item;
    } else if (EVP_PKEY_eq(X509_get0_pubkey(first->certificate.get()), publicKey) == 1) {
      const bool same = X509_cmp(first->certificate.get(), item.certificate.get()) == 0;
      item.Warn("One certificate for the hub's key",
                (same ? "it is a copy of " + first->label + ", this hub's certificate"
                      : "it is for the same key as " + first->label +
                            ": the CA signed the hub's request twice, and both are this hub's"),
                std::string("Keep one of them in the file, either one (the one valid longest, where their dates "
                            "differ), and restart the hub") +
                    (asHub ? "" : " where it is the hub's installed file") + ". The CA need not sign anything again.");
    }
  }
}

}  // namespace

void CrossCheckItems(Findings& findings, const HubTrust& trust, bool asHub) {
  for (Item& item : findings.Items()) {
    if (!item.certificate) continue;
    if (!findings.AllowMoreTime()) return;
    AddCertificateChecks(item, OtherCertificates(findings.Items(), item).get(), trust, asHub);
  }
  for (Item& item : findings.Items()) {
    if (item.key) MatchKey(findings, item);
    if (item.crl) AddListIssuerCheck(item, trust);
  }
  AddCoverageCheck(findings, trust);
  AddSecondHubCertificateChecks(findings, trust, asHub);
  for (Item& item : findings.Items()) PromiseAcceptance(item);
}

}  // namespace CertInspect
