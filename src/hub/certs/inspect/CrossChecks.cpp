#include "hub/certs/inspect/CrossChecks.h"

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

}  // namespace

void CrossCheckItems(Findings& findings, const HubTrust& trust, bool asHub) {
  for (Item& item : findings.Items()) {
    if (!item.certificate) continue;
    if (!findings.AllowMoreTime()) return;
    AddCertificateChecks(item, OtherCertificates(findings.Items(), item).get(), trust, asHub);
  }
  for (Item& item : findings.Items()) {
    if (item.key) MatchKey(findings, item);
  }
  for (Item& item : findings.Items()) PromiseAcceptance(item);
}

}  // namespace CertInspect
