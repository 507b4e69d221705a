#pragma once

#include <openssl/x509.h>

#include <string>

// What a certificate's own usages lack for a TLS purpose, as OpenSSL's purpose check judges them. OpenSSL gives the
// same verification error for a missing Extended Key Usage and a missing Key Usage (X509_V_ERR_INVALID_PURPOSE), so
// this tells the two apart.
inline constexpr char kExtendedKeyUsage[] = "Extended Key Usage";
inline constexpr char kKeyUsage[] = "Key Usage";

struct UsageShortfall {
  std::string extension;  // kExtendedKeyUsage or kKeyUsage; empty when neither stands in the way
  std::string usage;      // what it lacks: "clientAuth", "serverAuth", "digitalSignature" or "keyCertSign"
  std::string issuer;     // past the first link, the CA of the chain that lacks it, on one line; else empty

  bool Found() const { return !extension.empty(); }
  bool OfExtendedKeyUsage() const { return extension == kExtendedKeyUsage; }
  bool OfIssuer() const { return !issuer.empty(); }
  // "its Key Usage has no digitalSignature", or "the Extended Key Usage of its issuer "CN=..." has no clientAuth"
  std::string Text() const;
};

// `purpose` is X509_PURPOSE_SSL_CLIENT or X509_PURPOSE_SSL_SERVER. `asIssuer`: the certificate signs another one in
// the chain being verified, so it is judged as a CA is.
UsageShortfall UsageShortfallOf(X509* certificate, int purpose, bool asIssuer);

// After a verification that failed with X509_V_ERR_INVALID_PURPOSE: what the certificate at fault lacks, of the
// certificate being verified or of the issuer in its chain at fault; not found when its usages are not the cause.
UsageShortfall PurposeShortfallOf(X509_STORE_CTX* verification, int purpose);
// The same, as `UsageShortfall::Text` words it; empty when its usages are not the cause.
std::string PurposeShortfallText(X509_STORE_CTX* verification, int purpose);

// The line of the extensions file with which a CA made with openssl gives a certificate its Extended Key Usage, as
// the manual gives it: a hub accepts devices and dials other hubs, a device only dials.
inline constexpr char kHubUsageLine[] = "extendedKeyUsage=serverAuth,clientAuth";
inline constexpr char kDeviceUsageLine[] = "extendedKeyUsage=clientAuth";

// "the CA must sign it with the line <line> (...)": what to ask of the CA for a missing Extended Key Usage.
std::string UsageLineAdvice(const char* line);
