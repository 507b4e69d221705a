#pragma once

#include <openssl/x509.h>

#include <string>

// What a certificate's own usages lack for a TLS purpose, as OpenSSL's purpose check judges them. OpenSSL gives the
// same verification error for a missing Extended Key Usage and a missing Key Usage (X509_V_ERR_INVALID_PURPOSE), so
// this tells the two apart.
struct UsageShortfall {
  std::string extension;  // "Extended Key Usage" or "Key Usage"; empty when neither stands in the way
  std::string usage;      // what it lacks: "clientAuth", "serverAuth", "digitalSignature" or "keyCertSign"

  bool Found() const { return !extension.empty(); }
  // "its Key Usage has no digitalSignature"
  std::string Text() const;
};

// `purpose` is X509_PURPOSE_SSL_CLIENT or X509_PURPOSE_SSL_SERVER. `asIssuer`: the certificate signs another one in
// the chain being verified, so it is judged as a CA is.
UsageShortfall UsageShortfallOf(X509* certificate, int purpose, bool asIssuer);

// After a verification that failed with X509_V_ERR_INVALID_PURPOSE: what the certificate at fault lacks, said of the
// certificate being verified ("its Key Usage has no digitalSignature") or of the issuer in its chain at fault; empty
// when its usages are not the cause.
std::string PurposeShortfallText(X509_STORE_CTX* verification, int purpose);

// The line of the extensions file with which a CA made with openssl gives a certificate its Extended Key Usage, as
// the manual gives it: a hub accepts devices and dials other hubs, a device only dials.
inline constexpr char kHubUsageLine[] = "extendedKeyUsage=serverAuth,clientAuth";
inline constexpr char kDeviceUsageLine[] = "extendedKeyUsage=clientAuth";

// "the CA must sign it with the line <line> (...)": what to ask of the CA for a missing Extended Key Usage.
std::string UsageLineAdvice(const char* line);
