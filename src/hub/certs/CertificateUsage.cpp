/*
 * Finds which usage a certificate lacks for a TLS client or server, and words it for a message.
 * After a failed verification, PurposeShortfallOf takes the certificate at fault from the context,
 * has UsageShortfallOf judge it by its place in the chain, and adds the issuer's name where it
 * applies.
 */
#include "hub/certs/CertificateUsage.h"

#include <openssl/x509v3.h>

#include "common/CertText.h"

namespace {

// Each is absent (all bits set) when the certificate lacks the extension, which then allows every usage.
bool AllowsExtended(X509* certificate, uint32_t usage) {
  return (X509_get_extended_key_usage(certificate) & usage) != 0;
}
// One of the bits in `usages` is enough; they are alternatives, not a list that must be complete.
bool AllowsKeyUsage(X509* certificate, uint32_t usages) { return (X509_get_key_usage(certificate) & usages) != 0; }

}  // namespace

std::string UsageShortfall::Text() const {
  if (!Found()) return {};
  if (OfIssuer()) return "the " + extension + " of its issuer \"" + issuer + "\" has no " + usage;
  return "its " + extension + " has no " + usage;
}

// The Extended Key Usage is judged first, for issuers too, so a certificate that lacks both
// reports only that one.
UsageShortfall UsageShortfallOf(X509* certificate, int purpose, bool asIssuer) {
  const bool server = purpose == X509_PURPOSE_SSL_SERVER;
  if (!AllowsExtended(certificate, server ? XKU_SSL_SERVER : XKU_SSL_CLIENT)) {
    return {kExtendedKeyUsage, server ? "serverAuth" : "clientAuth", {}};
  }
  if (asIssuer)
    return AllowsKeyUsage(certificate, KU_KEY_CERT_SIGN) ? UsageShortfall{}
                                                         : UsageShortfall{kKeyUsage, "keyCertSign", {}};
  // As OpenSSL's purpose check accepts them; TLS 1.3 itself signs with the key, so digitalSignature is what to ask for.
  const uint32_t accepted = KU_DIGITAL_SIGNATURE | KU_KEY_AGREEMENT | (server ? KU_KEY_ENCIPHERMENT : 0);
  // A key usage of keyEncipherment alone passes for a server, but for a client it is reported as
  // lacking digitalSignature.
  return AllowsKeyUsage(certificate, accepted) ? UsageShortfall{} : UsageShortfall{kKeyUsage, "digitalSignature", {}};
}

UsageShortfall PurposeShortfallOf(X509_STORE_CTX* verification, int purpose) {
  X509* atFault = X509_STORE_CTX_get_current_cert(verification);
  const int depth = X509_STORE_CTX_get_error_depth(verification);
  if (!atFault) return {};
  // Depth 0 is the certificate being verified; anything above it signs another one in the chain.
  UsageShortfall shortfall = UsageShortfallOf(atFault, purpose, depth > 0);
  // Set only with a shortfall, since Text takes a filled `issuer` to mean that the fault lies with
  // a CA.
  if (shortfall.Found() && depth > 0) shortfall.issuer = NameText(X509_get_subject_name(atFault));
  return shortfall;
}

std::string PurposeShortfallText(X509_STORE_CTX* verification, int purpose) {
  return PurposeShortfallOf(verification, purpose).Text();
}

std::string UsageLineAdvice(const char* line) {
  return std::string("the CA must sign it with the line ") + line +
         " (for openssl x509 -req, in the file given to -extfile, or -copy_extensions copy to take it from the "
         "request; the manual, section 3, \"A CA of your own, made with openssl\")";
}
