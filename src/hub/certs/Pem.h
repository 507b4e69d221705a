#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/OpenSslHandles.h"

// Certificates, requests, keys and revocation lists to and from their PEM text. No read here ever prompts for a
// password.
namespace CertStore {

using CertificateList = std::vector<OpenSsl::X509Ptr>;
using RevocationLists = std::vector<OpenSsl::CrlPtr>;

// Splits a text that must hold nothing but whitespace and blocks of one label. The blocks are views of `text`.
bool SplitPemBlocks(std::string_view text, std::string_view label, std::vector<std::string_view>& blocks,
                    std::string& message);

// The command that takes the certificates out of a PKCS#7 bundle, as a CA may send its chain, in PEM or DER form.
std::string Pkcs7TakeOutCommand(bool der);
// That command for the form of the content, empty when the content is no such bundle.
std::string Pkcs7TakeOutCommandFor(std::string_view content);

// The text as OpenSSL's PEM reader, which TLS uses, takes it: what lies outside its PEM blocks is left out, and a
// TRUSTED CERTIFICATE block becomes its plain certificate. A text without a "-----BEGIN " line, or from an
// unterminated block on, stays as it is, for the strict split to judge.
std::string AsTlsReadsIt(std::string_view text);

// Appends the certificates of such a text. A block that does not parse empties the whole list.
bool ParsePemCertificates(std::string_view text, CertificateList& certificates, std::string& message);

// Every certificate that OpenSSL's own PEM reader finds in a text, whatever else it holds.
CertificateList FindPemCertificates(std::string_view text);

// Whether two PEM texts hold the same certificates in the same order; false when the first holds none.
bool SameCertificates(std::string_view first, std::string_view second);

// The first certificate or request of a PEM text, else the one that the octets encode as DER. Null when neither.
OpenSsl::X509Ptr ParseCertificate(std::string_view content);
OpenSsl::RequestPtr ParseRequest(std::string_view content);

// Every revocation list of a PEM text, else those that the octets encode as DER, as CAs often publish them. Empty
// when neither.
RevocationLists ParseRevocationLists(std::string_view content);

// A delta list holds only the changes since a full list of its CA. OpenSSL, unless told to join the two, takes it for
// a full list of its own and may pick it over the full one, which then revokes nothing: so the hub leaves it unread.
bool IsDeltaList(const X509_CRL* list);

// Reads a key file with the hub key's password. Null when it is missing, damaged or stays locked.
OpenSsl::KeyPtr LoadPrivateKey(const std::string& path);

// Both are false for a null key.
bool CertificateMatchesKey(X509* certificate, const OpenSsl::KeyPtr& key);
bool SameKey(const EVP_PKEY* first, const EVP_PKEY* second);

// Each is empty when OpenSSL fails. The key is written as unencrypted PKCS#8.
std::string CertificatePem(X509* certificate);
std::string RequestPem(X509_REQ* request);
std::string PrivateKeyPem(EVP_PKEY* key);

}  // namespace CertStore
