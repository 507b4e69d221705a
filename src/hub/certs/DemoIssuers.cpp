/*
 * Hashes a certificate's DER-encoded public key with SHA-256 and looks the digest up among the
 * configured ones, so name, serial number and signature play no part in the match.
 */
#include "hub/certs/DemoIssuers.h"

#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>

#include "common/HexText.h"

namespace CertTool {

std::string PublicKeyDigest(const X509* certificate) {
  const X509_PUBKEY* key = certificate ? X509_get_X509_PUBKEY(certificate) : nullptr;
  unsigned char* der = nullptr;
  // With `der` null OpenSSL allocates the buffer, hence the free below, which does nothing on
  // null.
  const int size = key ? i2d_X509_PUBKEY(key, &der) : 0;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  const bool hashed = size > 0 && EVP_Digest(der, size, digest, nullptr, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  return hashed ? HexText(digest) : std::string();
}

bool IsPublicDemoIssuer(const X509* certificate) {
  const std::vector<std::string> digests = DemoIssuerDigests();
  return std::ranges::find(digests, PublicKeyDigest(certificate)) != digests.end();
}

}  // namespace CertTool
