/*
 * Turns certificate names, digests and dates into text through OpenSSL, with "?" for whatever
 * OpenSSL fails to convert. The name functions print into a memory buffer that its smart pointer
 * frees on each return.
 */
#include "common/CertText.h"

#include "common/HexText.h"
#include "common/OpenSslHandles.h"
#include "common/Text.h"
#include "common/TimeText.h"

std::string NameText(const X509_NAME* name) {
  const OpenSsl::BioPtr bio = OpenSsl::WritingBio();
  // Clearing this flag leaves octets above 127 unescaped, so UTF-8 stays readable.
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) return "?";
  return OpenSsl::BioText(bio.get());
}

std::string OneLineNameText(const X509_NAME* name) {
  const OpenSsl::BioPtr text = OpenSsl::WritingBio();
  constexpr unsigned long kOneLineUtf8 = XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB;
  if (!name || !text || X509_NAME_print_ex(text.get(), name, 0, kOneLineUtf8) < 0) return "?";
  return LogSafeText(OpenSsl::BioText(text.get()));
}

std::string Fingerprint(const X509* certificate, const EVP_MD* digest) {
  unsigned char octets[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  // `size` is the digest's real length; the array has room for the longest.
  return X509_digest(certificate, digest, octets, &size) == 1 ? HexText({octets, size}, ":") : "?";
}

std::string CertDateText(const ASN1_TIME* time) {
  std::tm date{};
  return time && ASN1_TIME_to_tm(time, &date) == 1 ? DateText(date) : "?";
}
