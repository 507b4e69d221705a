#pragma once

#include <openssl/types.h>

#include <string>

/// A certificate's name on one line, in RFC 2253 order, with UTF-8 left readable. "?" when it cannot be printed.
std::string NameText(const X509_NAME* name);

/// The same in OpenSSL's one-line form ("CN = Site CA"), safe to log. "?" when it cannot be printed.
std::string OneLineNameText(const X509_NAME* name);

/// The digest of a certificate's DER, as "AB:CD:...".
std::string Fingerprint(const X509* certificate, const EVP_MD* digest);

/// "2027-Mar-05", or "?" for a time that cannot be converted.
std::string CertDateText(const ASN1_TIME* time);
