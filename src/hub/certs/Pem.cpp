#include "hub/certs/Pem.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>

#include <algorithm>

#include "common/Text.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "platform/FileReading.h"

namespace CertStore {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";
constexpr size_t kMaxShownLabel = 40;
constexpr size_t kNotFound = std::string_view::npos;

std::string ShownLabel(std::string_view label) {
  std::string shown(label.substr(0, kMaxShownLabel));
  std::ranges::replace_if(
      shown, [](unsigned char octet) { return octet < ' ' || octet > '~'; }, '?');
  return shown;
}

// The first object of its kind that one of OpenSSL's PEM_read_bio functions finds.
template <class Handle, class Read>
Handle ReadPem(std::string_view text, Read read, pem_password_cb* password = OpenSsl::RefusePassword) {
  const OpenSsl::BioPtr bio = OpenSsl::ReadingBio(text);
  Handle object(bio ? read(bio.get(), nullptr, password, nullptr) : nullptr);
  ERR_clear_error();
  return object;
}

template <class Handle, class Read, class Decode>
Handle ReadPemOrDer(std::string_view content, Read read, Decode decode) {
  Handle object = ReadPem<Handle>(content, read);
  if (object) return object;
  const auto* octets = reinterpret_cast<const unsigned char*>(content.data());
  object.reset(decode(nullptr, &octets, static_cast<long>(content.size())));
  ERR_clear_error();
  return object;
}

// Every object of its kind in the text. A damaged block does not end the search; only a read that gets no further
// does, since the blocks after it would otherwise be lost without a word.
template <class Handle, class Read>
std::vector<Handle> ReadEveryPem(std::string_view text, Read read) {
  std::vector<Handle> objects;
  const OpenSsl::BioPtr bio = OpenSsl::ReadingBio(text);
  for (size_t unread = SIZE_MAX; bio && BIO_ctrl_pending(bio.get()) < unread;) {
    unread = BIO_ctrl_pending(bio.get());
    Handle object(read(bio.get(), nullptr, OpenSsl::RefusePassword, nullptr));
    if (object) objects.push_back(std::move(object));
  }
  ERR_clear_error();
  return objects;
}

// Whether the text is one DER SEQUENCE and nothing else, as a certificate or request saved in binary form is.
bool IsDer(std::string_view text) {
  const auto* octets = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = octets + text.size();
  long length = 0;
  int tag = 0;
  int tagClass = 0;
  const int result = ASN1_get_object(&octets, &length, &tag, &tagClass, static_cast<long>(text.size()));
  ERR_clear_error();
  return result == V_ASN1_CONSTRUCTED && tag == V_ASN1_SEQUENCE && tagClass == V_ASN1_UNIVERSAL &&
         octets + length == end;
}

template <class Object, void (*Free)(Object*)>
bool DecodesAs(std::string_view der, Object* (*decode)(Object**, const unsigned char**, long)) {
  const auto* octets = reinterpret_cast<const unsigned char*>(der.data());
  const OpenSsl::Handle<Object, Free> object(decode(nullptr, &octets, static_cast<long>(der.size())));
  ERR_clear_error();
  return object != nullptr;
}

// A CA may send its certificates as a PKCS#7 bundle; each of them is taken as PEM once taken out of it.
std::string Pkcs7Advice(bool der) { return " - take its certificates out with " + Quoted(Pkcs7TakeOutCommand(der)); }

// What a DER object that is not of the wanted kind holds, as the operator would know it; empty when none of these.
std::string DerKindOf(std::string_view der) {
  if (DecodesAs<X509, X509_free>(der, d2i_X509)) return "a certificate";
  if (DecodesAs<X509_REQ, X509_REQ_free>(der, d2i_X509_REQ)) return "a certificate request";
  if (DecodesAs<X509_CRL, X509_CRL_free>(der, d2i_X509_CRL)) return "a revocation list (CRL)";
  if (DecodesAs<PKCS12, PKCS12_free>(der, d2i_PKCS12)) return "a PKCS#12 (.pfx) file";
  if (DecodesAs<PKCS7, PKCS7_free>(der, d2i_PKCS7)) return "a PKCS#7 (.p7b) bundle";
  if (DecodesAs<EVP_PKEY, EVP_PKEY_free>(der, d2i_AutoPrivateKey)) return "a private key";
  return {};
}

// Why a DER file is refused where PEM of `label` is wanted: the command that converts it when it is of that kind,
// else what it holds, since converting it would not make it fit.
std::string DerMessage(std::string_view der, std::string_view label) {
  const bool request = label.ends_with("CERTIFICATE REQUEST");
  const bool wanted =
      request ? DecodesAs<X509_REQ, X509_REQ_free>(der, d2i_X509_REQ) : DecodesAs<X509, X509_free>(der, d2i_X509);
  if (wanted) {
    return "is in DER (binary) form, and only PEM (text) is taken here - convert it with " +
           Quoted(Format("openssl %s -inform DER -in file.der -out file.pem", request ? "req" : "x509"));
  }
  const std::string kind = DerKindOf(der);
  const bool bundle = !request && DecodesAs<PKCS7, PKCS7_free>(der, d2i_PKCS7);
  return "is " + (kind.empty() ? std::string("binary (DER)") : kind + " in DER (binary) form") + ", not " +
         (request ? "a certificate request" : "a certificate") + " in PEM (text), which is all that is taken here" +
         (bundle ? Pkcs7Advice(/*der=*/true) : "");
}

template <class Write>
std::string WritePem(Write write) {
  const OpenSsl::BioPtr bio = OpenSsl::WritingBio();
  return bio && write(bio.get()) == 1 ? OpenSsl::BioText(bio.get()) : std::string();
}

}  // namespace

// openssl writes a subject and an issuer line before each certificate, which only the PEM blocks may stand between
// where the hub takes a File whole.
std::string Pkcs7TakeOutCommand(bool der) {
  return Format("openssl pkcs7 -print_certs %s-in file.p7b | sed -n '/-----BEGIN/,/-----END/p' > file.pem",
                der ? "-inform DER " : "");
}

std::string Pkcs7TakeOutCommandFor(std::string_view content) {
  if (ReadPem<OpenSsl::Handle<PKCS7, PKCS7_free>>(content, PEM_read_bio_PKCS7)) return Pkcs7TakeOutCommand(false);
  return DecodesAs<PKCS7, PKCS7_free>(content, d2i_PKCS7) ? Pkcs7TakeOutCommand(true) : std::string();
}

std::string AsTlsReadsIt(std::string_view text) {
  std::string kept;
  for (size_t begin = text.find(kBegin); begin != kNotFound; begin = text.find(kBegin)) {
    text.remove_prefix(begin);
    const size_t labelEnd = text.find(kDashes, kBegin.size());
    if (labelEnd == kNotFound) break;
    const std::string_view label = text.substr(kBegin.size(), labelEnd - kBegin.size());
    const std::string endLine = "-----END " + std::string(label) + "-----";
    const size_t end = text.find(endLine, labelEnd);
    if (end == kNotFound) break;
    const std::string_view block = text.substr(0, end + endLine.size());
    const OpenSsl::X509Ptr trusted =
        label == "TRUSTED CERTIFICATE" ? ReadPem<OpenSsl::X509Ptr>(block, PEM_read_bio_X509_AUX) : nullptr;
    const std::string plain = trusted ? CertificatePem(trusted.get()) : std::string();
    if (plain.empty()) {
      kept.append(block).push_back('\n');
    } else {
      kept += plain;
    }
    text.remove_prefix(block.size());
  }
  return kept.empty() || text.find(kBegin) != kNotFound ? kept + std::string(text) : kept;
}

bool SplitPemBlocks(std::string_view text, std::string_view label, std::vector<std::string_view>& blocks,
                    std::string& message) {
  const std::string allowed(label);
  const std::string endLine = "-----END " + allowed + "-----";
  if (IsDer(text)) {
    return Fail(message, DerMessage(text, label));
  }
  // Most often a CA's response, which goes in whole where the hub takes one.
  if (text.starts_with("PK\x03\x04")) {
    return Fail(message, std::string("is a zip file, not ") +
                             (label.ends_with("CERTIFICATE REQUEST") ? "a certificate request" : "a certificate") +
                             " in PEM (text): a CA's response zip is installed whole, on the web page (Hub "
                             "certificate) or with --import-cari");
  }
  while (true) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == kNotFound) return true;
    text.remove_prefix(start);
    if (!text.starts_with(kBegin)) return Fail(message, "has text outside a PEM block");

    const size_t labelEnd = text.find(kDashes, kBegin.size());
    if (labelEnd == kNotFound) return Fail(message, "has an unterminated PEM header");
    const std::string_view found = text.substr(kBegin.size(), labelEnd - kBegin.size());
    if (found != label) {
      return Fail(message, "holds a " + Quoted(ShownLabel(found)) + " PEM block (only " + allowed +
                               " is allowed here)" +
                               (found == "PKCS7" && label == "CERTIFICATE" ? Pkcs7Advice(/*der=*/false) : ""));
    }

    const size_t end = text.find(endLine, labelEnd);
    if (end == kNotFound) return Fail(message, "has a " + allowed + " block with no END line");
    blocks.push_back(text.substr(0, end + endLine.size()));
    text.remove_prefix(blocks.back().size());
  }
}

bool ParsePemCertificates(std::string_view text, CertificateList& certificates, std::string& message) {
  std::vector<std::string_view> blocks;
  if (!SplitPemBlocks(text, "CERTIFICATE", blocks, message)) return false;
  for (const std::string_view block : blocks) {
    certificates.push_back(ReadPem<OpenSsl::X509Ptr>(block, PEM_read_bio_X509));
    if (certificates.back()) continue;
    certificates.clear();
    return Fail(message, "holds a CERTIFICATE block that doesn't parse");
  }
  return true;
}

CertificateList FindPemCertificates(std::string_view text) {
  // The AUX reader also takes the "TRUSTED CERTIFICATE" blocks that a TLS trust store would load.
  return ReadEveryPem<OpenSsl::X509Ptr>(text, PEM_read_bio_X509_AUX);
}

bool SameCertificates(std::string_view first, std::string_view second) {
  const CertificateList firstList = FindPemCertificates(first);
  const CertificateList secondList = FindPemCertificates(second);
  return !firstList.empty() &&
         std::ranges::equal(firstList, secondList, [](const OpenSsl::X509Ptr& one, const OpenSsl::X509Ptr& other) {
           return X509_cmp(one.get(), other.get()) == 0;
         });
}

OpenSsl::X509Ptr ParseCertificate(std::string_view content) {
  return ReadPemOrDer<OpenSsl::X509Ptr>(content, PEM_read_bio_X509, d2i_X509);
}

OpenSsl::RequestPtr ParseRequest(std::string_view content) {
  return ReadPemOrDer<OpenSsl::RequestPtr>(content, PEM_read_bio_X509_REQ, d2i_X509_REQ);
}

RevocationLists ParseRevocationLists(std::string_view content) {
  RevocationLists lists = ReadEveryPem<OpenSsl::CrlPtr>(content, PEM_read_bio_X509_CRL);
  if (lists.empty()) {
    // DER lists one after another, as `cat` joins the files of two CAs.
    const auto* octets = reinterpret_cast<const unsigned char*>(content.data());
    const auto* const end = octets + content.size();
    while (octets < end) {
      OpenSsl::CrlPtr list{d2i_X509_CRL(nullptr, &octets, static_cast<long>(end - octets))};
      if (!list) break;
      lists.push_back(std::move(list));
    }
  }
  ERR_clear_error();  // The read that ends the search leaves an error behind.
  return lists;
}

bool IsDeltaList(const X509_CRL* list) { return list && X509_CRL_get_ext_by_NID(list, NID_delta_crl, -1) >= 0; }

OpenSsl::KeyPtr LoadPrivateKey(const std::string& path) {
  return ReadPem<OpenSsl::KeyPtr>(ReadWholeFile(path), PEM_read_bio_PrivateKey, HubKeyPasswordCallback);
}

bool CertificateMatchesKey(X509* certificate, const OpenSsl::KeyPtr& key) {
  const bool matches = key && X509_check_private_key(certificate, key.get()) == 1;
  ERR_clear_error();
  return matches;
}

bool SameKey(const EVP_PKEY* first, const EVP_PKEY* second) {
  const bool same = first && second && EVP_PKEY_eq(first, second) == 1;
  ERR_clear_error();
  return same;
}

std::string CertificatePem(X509* certificate) {
  return WritePem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

std::string RequestPem(X509_REQ* request) {
  return WritePem([&](BIO* bio) { return PEM_write_bio_X509_REQ(bio, request); });
}

std::string PrivateKeyPem(EVP_PKEY* key) {
  return WritePem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
}

}  // namespace CertStore
