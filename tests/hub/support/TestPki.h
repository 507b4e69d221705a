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

Identity Authority(const std::string& commonName);
Identity Issue(const Identity& authority, const std::string& commonName);
std::string RevocationListPem(const Identity& authority, const std::vector<const Identity*>& revoked);

}  // namespace TestPki
