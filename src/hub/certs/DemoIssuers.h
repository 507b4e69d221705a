#pragma once

#include <openssl/types.h>

#include <string>
#include <vector>

// Recognises demonstration CAs whose private key is published, which the hub never trusts. They are known by their
// public key, so a certificate issued afresh for the same key is recognised too.
namespace CertTool {

inline constexpr char kPublicDemoIssuerReason[] =
    "it is a PUBLIC demo certificate authority - its private key is published, so anyone could make a certificate it "
    "signs. Use a Certificate Authority of your own, whose key only you hold (for one made with openssl, see the "
    "manual, "
    "\"A CA of your own, made with openssl\", in section 3)";

bool IsPublicDemoIssuer(const X509* certificate);

// The SHA-256 of the DER SubjectPublicKeyInfo as 64 upper-case hexadecimal digits; empty when it cannot be had.
std::string PublicKeyDigest(const X509* certificate);

// The digests of the demo CAs, from the build setting HUB_DEMO_ISSUER_DIGESTS.
std::vector<std::string> DemoIssuerDigests();

}  // namespace CertTool
