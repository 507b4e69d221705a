/*
 * Names a file that was handed over where the CA's response zip belongs, and says where it should
 * go instead. WhereItGoes chooses by the kinds of the items that the inspector found, in a fixed
 * order of precedence, and turns to the raw octets last. Certificates and requests count as the
 * hub's own when their public key matches one of the hub's keys, while a request zip is judged by
 * the checks already recorded on its item. An empty FilePlace means that there is nothing to add.
 */
#include "hub/certs/inspect/FilePlace.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>

#include <algorithm>

#include "hub/certs/Pem.h"
#include "hub/certs/inspect/CertificateChecks.h"
#include "hub/certs/tools/CariResponse.h"

namespace CertInspect {
namespace {

constexpr char kResponseZipHowTo[] =
    "The manual's \"A CA of your own, made with openssl\" (in section 3) ends with the commands that make the zip.";

// The hub can have up to three keys at once: the current one, a pending one and that of its
// request. A match with one of them is enough. The keys are loaded again at each call.
bool IsForHubKey(const CertLayout::HubCertPaths& paths, const EVP_PKEY* publicKey) {
  const CertTool::HubKeys keys = CertTool::LoadHubKeys(paths);
  const bool mine = CertStore::SameKey(publicKey, keys.current.get()) ||
                    CertStore::SameKey(publicKey, keys.pending.get()) ||
                    CertStore::SameKey(publicKey, keys.request.get());
  // Loading or comparing keys can leave errors in OpenSSL's queue for this thread, where a later
  // message about something else could pick them up.
  ERR_clear_error();
  return mine;
}

// The pointer leads into `items`, so it holds until that list changes; null means that no item has
// this kind.
const Item* FirstOf(const ItemList& items, Kind kind) {
  const auto found = std::ranges::find(items, kind, &Item::kind);
  return found == items.end() ? nullptr : &*found;
}

FilePlace CertificatePlace(const ItemList& items, const CertLayout::HubCertPaths& paths) {
  // Without a known port folder the text shows a pattern to fill in. With the port folder
  // "cert1/device-7/port-2" it names cert1/device-7/port-2/opr-hub.pem.
  const std::string hubEntry =
      (paths.portFolder.empty() ? "cert1/device-<n>/port-2" : paths.portFolder) + "/opr-hub.pem";
  // Items of other kinds do not count, so this also holds for a list without a certificate: the
  // caller must have found one first. A CA's certificate beside one that is no CA's fails the test
  // and goes on to the loop.
  if (std::ranges::all_of(items, [](const Item& item) { return item.kind != Kind::certificate || IsCa(item); })) {
    return {"a CA's certificate",
            "It goes into the CA's response zip as cert1/issuer/iss-1.pem, beside the hub's certificate that this CA "
            "signed as " +
                hubEntry + ". " + kResponseZipHowTo};
  }
  // One match decides for the whole file: the hub's certificate followed by its CA's is told as
  // the hub's own, in whichever order they stand.
  for (const Item& item : items) {
    if (item.kind != Kind::certificate || IsCa(item) || !item.certificate) continue;
    if (IsForHubKey(paths, X509_get0_pubkey(item.certificate.get()))) {
      return {"the hub's own certificate", "It goes into the CA's response zip as " + hubEntry +
                                               ", beside the certificate of the CA that signed it as "
                                               "cert1/issuer/iss-1.pem. " +
                                               kResponseZipHowTo};
    }
  }
  return {"a certificate for another key than the hub's, a device's most likely",
          "A device's certificate goes on the device, with the device's own private key (Add a device, step 3): the "
          "hub keeps none of them, since it trusts its devices by their CA."};
}

FilePlace RequestPlace(const Item& item, const CertLayout::HubCertPaths& paths) {
  if (item.request && IsForHubKey(paths, X509_REQ_get0_pubkey(item.request.get()))) {
    return {"the hub's own certificate signing request",
            "It goes to your Certificate Authority inside hub-cari-request.zip (Hub certificate, step 2), to be "
            "signed."};
  }
  return {"a certificate signing request for another key than the hub's, a device's most likely",
          "Your Certificate Authority signs it, and the certificate goes on the device (Add a device, step 2)."};
}

// d2i_PKCS7 moves the pointer that it is given, hence the local `der`. A failed parse gives null,
// which PKCS7_free accepts.
bool IsDerPkcs7(std::string_view octets) {
  const auto* der = reinterpret_cast<const unsigned char*>(octets.data());
  PKCS7* bundle = d2i_PKCS7(nullptr, &der, static_cast<long>(octets.size()));
  PKCS7_free(bundle);
  ERR_clear_error();
  return bundle != nullptr;
}

// Forms that a CA or an archiver may hand over instead of the response zip, which the inspector does not read.
FilePlace ContainerPlace(std::string_view octets, const CertLayout::HubCertPaths& paths) {
  const std::string hubEntry =
      (paths.portFolder.empty() ? "cert1/device-<n>/port-2" : paths.portFolder) + "/opr-hub.pem";
  // The marker may stand anywhere, so text in front of it does no harm. It also decides the
  // command shown: openssl pkcs7 expects PEM unless told -inform DER.
  const bool pem = octets.find("-----BEGIN PKCS7-----") != std::string_view::npos;
  if (pem || IsDerPkcs7(octets)) {
    return {"a PKCS#7 (.p7b) bundle of certificates",
            std::string("Its certificates go into the CA's response zip: openssl pkcs7 -print_certs ") +
                (pem ? "" : "-inform DER ") + "-in <this file> shows them, the hub's as " + hubEntry +
                " and the CA's as cert1/issuer/iss-1.pem. " + kResponseZipHowTo};
  }
  if (octets.starts_with("\x1f\x8b")) {
    return {"a gzip archive (.tar.gz or .gz)",
            "The CA's response is a zip: unpack this archive (tar -xzf <this file>), and pack the cert1/ folder that "
            "it holds with python3 -m zipfile -c response.zip cert1 (or zip -r response.zip cert1)."};
  }
  return {};
}

// Relies on the check having been added under the name kForHubKeyCheck. One of that name that did
// not pass leaves the zip described as a request in general.
FilePlace ZipPlace(const Item& item) {
  const bool hubs = std::ranges::any_of(
      item.checks, [](const Check& check) { return check.name == kForHubKeyCheck && check.status == Status::pass; });
  if (hubs) {
    return {"the hub's own CARI request (hub-cari-request.zip)",
            "It goes to your Certificate Authority (Hub certificate, step 2), which signs it."};
  }
  return {"a CARI request", "A request goes to a Certificate Authority, which signs it."};
}

}  // namespace

FilePlace WhereItGoes(std::string_view octets, const ItemList& items, bool isResponse,
                      const CertLayout::HubCertPaths& paths) {
  // A response is left to its own checks, and without items not even the octets are looked at.
  if (items.empty() || isResponse) return {};
  if (items.front().kind == Kind::cari) {
    // One that cannot be read as CARI says so itself.
    if (std::ranges::any_of(items.front().checks, [](const Check& check) { return check.name == kReadableZipCheck; })) {
      return {};
    }
    return ZipPlace(items.front());
  }
  // Comes before the certificate and key tests, so that a list with a PKCS#12 item and
  // certificates or keys beside it is described as the container.
  if (FirstOf(items, Kind::pkcs12)) {
    return {"a PKCS#12 (.pfx) file, which holds a certificate with its private key",
            "It is for a device that takes its certificate and key that way: the hub takes its certificate only in "
            "the CA's response zip, and its key never leaves it."};
  }
  // The order settles mixed files: a PEM file with a certificate and its private key is described
  // by the certificate, and one with a request and a key by the request.
  if (FirstOf(items, Kind::certificate)) return CertificatePlace(items, paths);
  if (const Item* request = FirstOf(items, Kind::csr)) return RequestPlace(*request, paths);
  if (FirstOf(items, Kind::privateKey) || FirstOf(items, Kind::encryptedPrivateKey)) {
    return {"a private key",
            "A private key stays with its owner and is never sent anywhere: the hub's is key-hub.pem in its "
            "certificate folder, which --generate-csr makes, and a device's stays on the device."};
  }
  if (FirstOf(items, Kind::crl)) {
    return {"a certificate revocation list",
            "It goes into the hub's certificate folder as issuer-crl.pem, over the list there (the manual, section "
            "8)."};
  }
  return ContainerPlace(octets, paths);  // else nothing that the hub knows: being no zip says enough
}

}  // namespace CertInspect
