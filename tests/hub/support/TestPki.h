#pragma once

#include <string>
#include <vector>

#include "common/OpenSslHandles.h"

/// Throwaway authorities, certificates and revocation lists, valid from yesterday for a year.
namespace TestPki {

struct Identity {
  std::string CertificatePem() const;

  /// Encrypted when a password is given.
  std::string KeyPem(const std::string& password = "") const;

  OpenSsl::KeyPtr key;
  OpenSsl::X509Ptr certificate;
};

struct Options {
  std::string name = "Test Hub";
  bool isCa = false;
  const char* extendedKeyUsage = nullptr;
  const char* keyUsage = nullptr;
  const char* subjectAltName = nullptr;  ///< As openssl writes it: "DNS:hub.example.com,IP:192.0.2.1".
  int validFromDay = -1;                 ///< Counted from today.
  int validToDay = 365;                  ///< And a few minutes more, when ahead.
  const EVP_MD* (*digest)() = EVP_sha256;
};

/// A key that has no certificate yet.
Identity NewKey();

/// A certificate for the subject's key. Without an issuer it is self-signed.
Identity Certify(const Identity& subject, const Identity* issuer, const Options& options);

Identity Authority(const std::string& commonName);
Identity Issue(const Identity& authority, const std::string& commonName);
/// A list whose next update is `nextUpdateDay` days from now, and a few minutes more when that is ahead, signed by the
/// authority.
OpenSsl::CrlPtr RevocationList(const Identity& authority, const std::vector<const Identity*>& revoked,
                               int nextUpdateDay = 365);
std::string RevocationListPem(const Identity& authority, const std::vector<const Identity*>& revoked,
                              int nextUpdateDay = 365);
std::string RevocationListDer(const Identity& authority, const std::vector<const Identity*>& revoked);
/// A delta list of `authority`, issued now, later than its full lists, that revokes nothing further.
std::string DeltaRevocationListPem(const Identity& authority);

}  // namespace TestPki
