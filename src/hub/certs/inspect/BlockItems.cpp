/*
 * Turns each decoded object into an item of the findings, with fields to show and the checks that
 * need only the object. AddPemBlock chooses by the block's name, parses the octets and passes the
 * owning handle to the function for that kind; octets without a PEM name can come in through
 * AddDerPrivateKey and AddDerBundle, where false means they are something else. The functions that
 * keep an object read it through its raw pointer and move the handle into the item, where later
 * checks can use it. A block that can't be parsed still gets an item, with a failed check.
 */
#include "hub/certs/inspect/BlockItems.h"

#include <openssl/pkcs7.h>

#include <algorithm>

#include "common/CertText.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/inspect/FieldText.h"

namespace CertInspect {
namespace {

// X509_REQ_get_extensions hands over a new stack, so the extensions have to be freed along with
// it. The stack from X509_get0_extensions is only lent and must not go into this handle.
void FreeExtensions(STACK_OF(X509_EXTENSION) * stack) { sk_X509_EXTENSION_pop_free(stack, X509_EXTENSION_free); }
using ExtensionsPtr = OpenSsl::Handle<STACK_OF(X509_EXTENSION), FreeExtensions>;

// An object without extensions may give a null stack: its count is then -1, and the loop adds
// nothing.
void AddExtensionFields(Item& item, const STACK_OF(X509_EXTENSION) * extensions, const std::string& prefix) {
  for (int index = 0; index < sk_X509_EXTENSION_num(extensions); ++index) {
    X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, index);
    item.AddField(prefix + ExtensionName(extension), ExtensionValue(extension));
  }
}

std::string ExpiryText(const ASN1_TIME* notAfter) {
  const TimeLeft left = DaysUntil(notAfter);
  // The days are below zero once the date has passed, so they are negated for the text: -3 reads
  // "expired 3 days ago".
  return TimeText(notAfter) +
         (left.HasPassed() ? Format(" (expired %d days ago)", -left.days) : Format(" (%d days left)", left.days));
}

void AddCertificateFields(Item& item, const X509* certificate) {
  item.AddField("Subject", NameText(X509_get_subject_name(certificate)));
  item.AddField("Issuer", NameText(X509_get_issuer_name(certificate)));
  item.AddField("Serial number", SerialNumberText(certificate));
  // X.509 stores the version counted from zero: 2 stands for v3.
  item.AddField("Version", Format("v%lu", static_cast<unsigned long>(X509_get_version(certificate)) + 1));
  item.AddField("Valid from", TimeText(X509_get0_notBefore(certificate)));
  item.AddField("Valid until", ExpiryText(X509_get0_notAfter(certificate)));
  item.AddField("Public key", KeyText(X509_get0_pubkey(certificate)));
  item.AddField("Signature algorithm", AlgorithmText(X509_get_signature_nid(certificate)));
  item.AddField("SHA-256 fingerprint", Fingerprint(certificate, EVP_sha256()));
  item.AddField("SHA-1 fingerprint", Fingerprint(certificate, EVP_sha1()));
  AddExtensionFields(item, X509_get0_extensions(certificate), "");
}

void AddCsrSignature(Item& item, X509_REQ* request, EVP_PKEY* publicKey) {
  // X509_REQ_verify gives 0 for a wrong signature and may give a negative number for an error, so
  // only 1 counts. A public key that can't be decoded is null, and the signature then counts as
  // invalid.
  const bool verifies = publicKey && X509_REQ_verify(request, publicKey) == 1;
  item.AddField("Signature", verifies ? "valid" : "INVALID");
  if (verifies) {
    item.Pass("Signature", "made with the private key of the public key above - the requester holds that key");
  } else {
    item.Fail("Signature", "the request's signature does not verify",
              "The CSR is damaged, or wasn't made with its own key. Make a new CSR on the device.");
  }
}

void AddCsrFields(Item& item, X509_REQ* request) {
  const X509_NAME* subject = X509_REQ_get_subject_name(request);
  // Lent by the request, like the subject, and not to be freed here; only the extensions below are
  // owned.
  EVP_PKEY* publicKey = X509_REQ_get0_pubkey(request);
  const ExtensionsPtr extensions(X509_REQ_get_extensions(request));

  item.AddField("Subject", NameText(subject));
  item.AddField("Public key", KeyText(publicKey));
  item.AddField("Signature algorithm", AlgorithmText(X509_REQ_get_signature_nid(request)));
  AddExtensionFields(item, extensions.get(), "Requested: ");
  AddCsrSignature(item, request, publicKey);

  // Without a readable key there is no strength to judge, and the signature check above has
  // already failed.
  if (publicKey) item.AddKeyStrengthCheck(publicKey);
  if (X509_NAME_entry_count(subject) > 0) {
    item.Pass("Subject", "the certificate will carry this subject");
  } else {
    item.Fail("Subject", "the subject is empty",
              "Give the CSR a subject, e.g. CN=<device name>, so the hub's log can name the device.");
  }
  if (sk_X509_EXTENSION_num(extensions.get()) > 0) {
    item.Inform("Requested extensions",
                "the CA decides which of them the certificate gets, and may refuse names it does not vouch for "
                "(such as localhost, 127.0.0.1 or the computer's own name). A hub's certificate needs serverAuth "
                "and clientAuth; a device's needs clientAuth");
  }
}

// Goes by the block's name alone: nothing is decoded, as that would need the password.
void AddEncryptedKey(Findings& findings, const std::string& label) {
  Item& item = findings.Add(Kind::encryptedPrivateKey, label);
  item.AddField("Key", "encrypted (password-protected) - its contents can't be shown without the password");
  item.Inform("Readable", "a password-protected private key",
              "The hub can use one: it asks for the password once at start-up, or reads sc-key-password from its "
              "config file.");
}

// A CA may send its chain as a PKCS#7 bundle: its certificates are inspected, and installed, once taken out of it.
std::string Pkcs7Fix(bool der) {
  return "It holds certificates, as a CA may send its chain: take them out with " +
         Quoted(CertStore::Pkcs7TakeOutCommand(der)) + ", and inspect or install that file.";
}

void AddOtherBlock(Findings& findings, const std::string& blockName, const std::string& label) {
  Item& item = findings.Add(Kind::unknown, label);
  item.AddField("PEM block", blockName);
  item.Inform("Recognised", "a \"" + blockName + "\" block - not a certificate, CSR, key or CRL",
              blockName == "PKCS7" ? Pkcs7Fix(/*der=*/false) : "");
}

void AddDamagedBlock(Findings& findings, Kind kind, const std::string& blockName, const std::string& label) {
  // The caller picks the kind, so a damaged CRL is still listed as a CRL, while the other damaged
  // blocks are listed as unknown.
  findings.Add(kind, label).Fail("Parses", "a " + blockName + " block that OpenSSL can't read", "The file is damaged.");
}

}  // namespace

bool AddDerBundle(Findings& findings, std::string_view der, const std::string& label) {
  // Only whether it parses matters: the bundle is freed at once, and its certificates are not
  // inspected here.
  if (!ParseDer<OpenSsl::Handle<PKCS7, PKCS7_free>>(d2i_PKCS7, der)) return false;
  findings.Add(Kind::unknown, label)
      .Inform("Recognised", "a PKCS#7 (.p7b) bundle - not a certificate, CSR, key or CRL", Pkcs7Fix(/*der=*/true));
  return true;
}

void AddCrl(Findings& findings, OpenSsl::CrlPtr crl, const std::string& label) {
  // Points into the CRL. It stays good after the handle moves into the item below, because the
  // object itself stays where it is; crl must not be used after that move.
  const ASN1_TIME* nextUpdate = X509_CRL_get0_nextUpdate(crl.get());
  // A CRL that revokes nothing may have no list at all, whose count is -1; it is shown as 0.
  const int revoked = std::max(sk_X509_REVOKED_num(X509_CRL_get_REVOKED(crl.get())), 0);

  Item& item = findings.Add(Kind::crl, label);
  item.AddField("Issuer", NameText(X509_CRL_get_issuer(crl.get())));
  item.AddField("Last update", TimeText(X509_CRL_get0_lastUpdate(crl.get())));
  item.AddField("Next update", TimeText(nextUpdate));
  item.AddField("Revoked certificates", std::to_string(revoked));
  const ASN1_TIME* lastUpdate = X509_CRL_get0_lastUpdate(crl.get());
  // A delta list gets this warning on top of the date check below, not instead of it.
  if (CertStore::IsDeltaList(crl.get())) {
    item.Warn("Full list",
              "a delta list, which holds only the changes since the CA's full list: the hub does not read it",
              "Put the CA's full list in issuer-crl.pem: without it the hub refuses every device of that CA.");
  }
  item.crl = std::move(crl);
  // OpenSSL refuses a list issued after its clock as it refuses one that ran out.
  if (lastUpdate && DaysUntil(lastUpdate).IsAhead()) {
    return item.Fail("Current",
                     "not valid until " + TimeText(lastUpdate) +
                         ": it was issued after this computer's clock, which says it is " +
                         DateTimeText(std::time(nullptr), /*withSeconds=*/false),
                     "Check the date and time on this computer: while it is behind, the hub refuses every device from "
                     "this list's issuer. If the clock is right, the CA's clock is wrong: have it issue the list "
                     "again.");
  }
  // The next-update date is optional in a CRL; a list without one has no date to run past, so it
  // passes.
  if (!nextUpdate || !DaysUntil(nextUpdate).HasPassed()) return item.Pass("Current", "before its next-update date");
  item.Fail("Current", "past its next-update date",
            "Publish a fresh CRL; while this one is installed the hub refuses every device from its issuer. If this "
            "computer's clock is ahead, set it right first.");
}

void AddPemBlock(Findings& findings, const std::string& blockName, std::string_view der, const std::string& label) {
  if (blockName.empty()) return AddDamagedBlock(findings, Kind::unknown, "PEM", label);
  // A trusted certificate has OpenSSL's trust settings after the certificate. ParseDer reads only
  // the start of the octets, so d2i_X509 takes the certificate and leaves the rest.
  if (blockName == "CERTIFICATE" || blockName == "TRUSTED CERTIFICATE") {
    auto certificate = ParseDer<OpenSsl::X509Ptr>(d2i_X509, der);
    if (!certificate) return AddDamagedBlock(findings, Kind::unknown, "CERTIFICATE", label);
    AddCertificate(findings, std::move(certificate), label);
  } else if (blockName == "CERTIFICATE REQUEST" || blockName == "NEW CERTIFICATE REQUEST") {
    auto request = ParseDer<OpenSsl::RequestPtr>(d2i_X509_REQ, der);
    if (!request) return AddDamagedBlock(findings, Kind::unknown, "CERTIFICATE REQUEST", label);
    AddRequest(findings, std::move(request), label);
  } else if (blockName == "ENCRYPTED PRIVATE KEY" || blockName.find("(ENCRYPTED)") != std::string::npos) {
    AddEncryptedKey(findings, label);
  } else if (blockName.find("PRIVATE KEY") != std::string::npos) {
    if (!AddDerPrivateKey(findings, der, label)) AddDamagedBlock(findings, Kind::unknown, "PRIVATE KEY", label);
  } else if (blockName == "X509 CRL") {
    auto crl = ParseDer<OpenSsl::CrlPtr>(d2i_X509_CRL, der);
    if (!crl) return AddDamagedBlock(findings, Kind::crl, blockName, label);
    AddCrl(findings, std::move(crl), label);
  } else {
    AddOtherBlock(findings, blockName, label);
  }
}

void AddCertificate(Findings& findings, OpenSsl::X509Ptr certificate, const std::string& label) {
  Item& item = findings.Add(Kind::certificate, label);
  AddCertificateFields(item, certificate.get());
  // Moved last, as the handle is empty afterwards and the fields above are read through it.
  item.certificate = std::move(certificate);
}

void AddRequest(Findings& findings, OpenSsl::RequestPtr request, const std::string& label) {
  Item& item = findings.Add(Kind::csr, label);
  AddCsrFields(item, request.get());
  item.request = std::move(request);
}

void AddPrivateKey(Findings& findings, OpenSsl::KeyPtr key, const std::string& label) {
  Item& item = findings.Add(Kind::privateKey, label);
  item.AddField("Key", KeyText(key.get()));
  item.Inform("Private", "this is a private key: anyone who has it can pose as its device",
              "Keep it on its device. The hub didn't store it - but don't upload a production key to any tool.");
  // Needs the key, so it comes before the move that empties the handle.
  item.AddKeyStrengthCheck(key.get());
  item.key = std::move(key);
}

bool AddDerPrivateKey(Findings& findings, std::string_view der, const std::string& label) {
  // Parses just the PKCS#8 wrapper, so that AllowDecoding can refuse before the key inside is
  // decoded. True then means that the octets are dealt with, not that a key was added: with false,
  // AddPemBlock would report a damaged block.
  if (!findings.AllowDecoding(ParseDer<Pkcs8Ptr>(d2i_PKCS8_PRIV_KEY_INFO, der).get())) return true;
  auto key = ParseDer<OpenSsl::KeyPtr>(d2i_AutoPrivateKey, der);
  if (!key) return false;
  AddPrivateKey(findings, std::move(key), label);
  return true;
}

}  // namespace CertInspect
