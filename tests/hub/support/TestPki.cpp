/*
 * Makes keys, X.509 certificates and revocation lists in memory with OpenSSL, and writes them out
 * as PEM or DER. Authority and Issue both go through Certify with a fresh key, the first without
 * an issuer, the second signed by the given identity. The revocation functions take the
 * authority's name and key, and the serial numbers of the revoked identities, so all of these must
 * hold certificates by then.
 */
#include "hub/support/TestPki.h"

#include <openssl/ec.h>
#include <openssl/pem.h>

#include <algorithm>

namespace TestPki {
namespace {

using TimePtr = OpenSsl::Handle<ASN1_TIME, ASN1_TIME_free>;

TimePtr InDays(int days) { return TimePtr(X509_time_adj_ex(nullptr, days, 0, nullptr)); }

// The hub counts the whole days left, rounded down: an end exactly so many days from now would count one day fewer a
// second later, while the test runs. A few minutes more keep the count, and stay well within the hour that tests move
// their clocks by.
TimePtr EndInDays(int days) { return TimePtr(X509_time_adj_ex(nullptr, days, days > 0 ? 5 * 60 : 0, nullptr)); }

void AddExtension(X509* certificate, int nid, const char* value) {
  // X509_add_ext adds a copy, so the handle still frees its own extension.
  const OpenSsl::ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, nullptr, nid, value));
  X509_add_ext(certificate, extension.get(), -1);
}

}  // namespace

std::string Identity::CertificatePem() const {
  const OpenSsl::BioPtr pem = OpenSsl::WritingBio();
  PEM_write_bio_X509(pem.get(), certificate.get());
  return OpenSsl::BioText(pem.get());
}

std::string Identity::KeyPem(const std::string& password) const {
  const OpenSsl::BioPtr pem = OpenSsl::WritingBio();
  // Without a password the cipher is null, which writes the key as plain PKCS #8.
  PEM_write_bio_PKCS8PrivateKey(pem.get(), key.get(), password.empty() ? nullptr : EVP_aes_256_cbc(), password.c_str(),
                                static_cast<int>(password.size()), nullptr, nullptr);
  return OpenSsl::BioText(pem.get());
}

Identity NewKey() { return {OpenSsl::KeyPtr(EVP_EC_gen("P-256")), nullptr}; }

Identity Certify(const Identity& subject, const Identity* issuer, const Options& options) {
  static long lastSerial = 0;
  // The subject and the identity made here each free the key through a handle of their own, so
  // each needs a reference.
  EVP_PKEY_up_ref(subject.key.get());
  Identity made{OpenSsl::KeyPtr(subject.key.get()), OpenSsl::X509Ptr(X509_new())};
  const Identity& signer = issuer ? *issuer : made;
  X509* certificate = made.certificate.get();

  X509_set_version(certificate, X509_VERSION_3);
  // Serials count up from 1 through the whole process, whoever the issuer is, so a revocation
  // entry, which goes by serial, fits one certificate.
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++lastSerial);
  X509_NAME_add_entry_by_NID(X509_get_subject_name(certificate), NID_commonName, MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(options.name.c_str()), -1, -1, 0);
  // When self-signed, the signer is the certificate being made, so its subject name has to be set
  // before it is read here.
  X509_set_issuer_name(certificate, X509_get_subject_name(signer.certificate.get()));
  X509_set1_notBefore(certificate, InDays(options.validFromDay).get());
  X509_set1_notAfter(certificate, EndInDays(options.validToDay).get());
  X509_set_pubkey(certificate, made.key.get());
  AddExtension(certificate, NID_basic_constraints, options.isCa ? "critical,CA:TRUE" : "CA:FALSE");
  if (options.extendedKeyUsage) AddExtension(certificate, NID_ext_key_usage, options.extendedKeyUsage);
  if (options.keyUsage) AddExtension(certificate, NID_key_usage, options.keyUsage);
  if (options.subjectAltName) AddExtension(certificate, NID_subject_alt_name, options.subjectAltName);
  // Signing comes last, as the signature covers the fields and extensions set above.
  X509_sign(certificate, signer.key.get(), options.digest());
  return made;
}

Identity Authority(const std::string& commonName) {
  return Certify(NewKey(), nullptr, {.name = commonName, .isCa = true});
}

Identity Issue(const Identity& authority, const std::string& commonName) {
  return Certify(NewKey(), &authority, {.name = commonName});
}

OpenSsl::CrlPtr RevocationList(const Identity& authority, const std::vector<const Identity*>& revoked,
                               int nextUpdateDay) {
  OpenSsl::CrlPtr list(X509_CRL_new());
  X509_CRL_set_issuer_name(list.get(), X509_get_subject_name(authority.certificate.get()));
  // Issued a day before now or before the next update, whichever is earlier, so that the two times
  // stay in order in an expired list too: 365 gives day -1, and -3 gives day -4.
  X509_CRL_set1_lastUpdate(list.get(), InDays(std::min(nextUpdateDay, 0) - 1).get());
  X509_CRL_set1_nextUpdate(list.get(), EndInDays(nextUpdateDay).get());
  for (const Identity* identity : revoked) {
    X509_REVOKED* entry = X509_REVOKED_new();
    X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(identity->certificate.get()));
    X509_REVOKED_set_revocationDate(entry, InDays(-1).get());
    // The list takes ownership of the entry, so it is not freed here.
    X509_CRL_add0_revoked(list.get(), entry);
  }
  X509_CRL_sign(list.get(), authority.key.get(), EVP_sha256());
  return list;
}

std::string RevocationListPem(const Identity& authority, const std::vector<const Identity*>& revoked,
                              int nextUpdateDay) {
  const OpenSsl::CrlPtr list = RevocationList(authority, revoked, nextUpdateDay);
  const OpenSsl::BioPtr pem = OpenSsl::WritingBio();
  PEM_write_bio_X509_CRL(pem.get(), list.get());
  return OpenSsl::BioText(pem.get());
}

std::string DeltaRevocationListPem(const Identity& authority) {
  const OpenSsl::CrlPtr list = RevocationList(authority, {});
  X509_CRL_set1_lastUpdate(list.get(), InDays(0).get());
  const std::unique_ptr<ASN1_INTEGER, decltype(&ASN1_INTEGER_free)> base(ASN1_INTEGER_new(), ASN1_INTEGER_free);
  ASN1_INTEGER_set(base.get(), 1);
  // Critical, so that a reader that does not know delta lists has to refuse it rather than take it
  // for a full one.
  X509_CRL_add1_ext_i2d(list.get(), NID_delta_crl, base.get(), /*crit=*/1, X509V3_ADD_DEFAULT);
  // The date and the extension changed after RevocationList had signed, so the list has to be
  // signed again.
  X509_CRL_sign(list.get(), authority.key.get(), EVP_sha256());
  const OpenSsl::BioPtr pem = OpenSsl::WritingBio();
  PEM_write_bio_X509_CRL(pem.get(), list.get());
  return OpenSsl::BioText(pem.get());
}

std::string RevocationListDer(const Identity& authority, const std::vector<const Identity*>& revoked) {
  const OpenSsl::CrlPtr list = RevocationList(authority, revoked);
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509_CRL allocates the buffer itself; a negative size, its sign of
  // failure, gives an empty string.
  const int size = i2d_X509_CRL(list.get(), &der);
  std::string octets(reinterpret_cast<const char*>(der), std::max(size, 0));
  OPENSSL_free(der);
  return octets;
}

}  // namespace TestPki
