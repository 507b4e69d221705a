#pragma once

#include <string>
#include <string_view>

#include "hub/certs/inspect/Findings.h"

// The item for each kind of object, with its fields and the checks that need nothing but the object itself.
namespace CertInspect {

// One item for the decoded body of a PEM block, chosen by the block's name; no name for a block that can't be read.
void AddPemBlock(Findings& findings, const std::string& blockName, std::string_view der, const std::string& label);

void AddCertificate(Findings& findings, OpenSsl::X509Ptr certificate, const std::string& label);
void AddRequest(Findings& findings, OpenSsl::RequestPtr request, const std::string& label);
void AddCrl(Findings& findings, OpenSsl::CrlPtr crl, const std::string& label);
void AddPrivateKey(Findings& findings, OpenSsl::KeyPtr key, const std::string& label);

// False when the octets are no private key.
bool AddDerPrivateKey(Findings& findings, std::string_view der, const std::string& label);
// False when the octets are no PKCS#7 bundle.
bool AddDerBundle(Findings& findings, std::string_view der, const std::string& label);

// Runs one of OpenSSL's d2i functions on the start of the octets. Null when they are something else.
template <class Handle>
Handle ParseDer(auto decode, std::string_view der) {
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  return Handle(decode(nullptr, &cursor, static_cast<long>(der.size())));
}

}  // namespace CertInspect
