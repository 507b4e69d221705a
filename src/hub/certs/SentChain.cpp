#include "hub/certs/SentChain.h"

#include <openssl/err.h>

#include <algorithm>

#include "hub/certs/HubChain.h"
#include "hub/certs/Pem.h"
#include "platform/FileReading.h"

namespace CertStore {
namespace {

// Longer than any site's CA; it bounds the walk through certificates that might name each other.
constexpr size_t kMostLinks = 8;

// The certificates that the context sends after its own: those of its certificate's file, or, had it been given them
// the older way, its extra chain. OpenSSL sends the first where there are any, else the second.
STACK_OF(X509) * SentAfterCertificate(SSL_CTX* context, bool& extra) {
  STACK_OF(X509)* chain = nullptr;
  extra = false;
  if (SSL_CTX_get0_chain_certs(context, &chain) == 1 && sk_X509_num(chain) > 0) return chain;
  STACK_OF(X509)* extraChain = nullptr;
  SSL_CTX_get_extra_chain_certs_only(context, &extraChain);
  extra = sk_X509_num(extraChain) > 0;
  return extra ? extraChain : chain;
}

X509* SignerIn(STACK_OF(X509) * certificates, X509* certificate) {
  for (int index = 0; index < sk_X509_num(certificates); ++index) {
    if (SignedBy(certificate, sk_X509_value(certificates, index))) return sk_X509_value(certificates, index);
  }
  return nullptr;
}

bool Send(SSL_CTX* context, X509* authority, bool extra) {
  if (!extra) return SSL_CTX_add1_chain_cert(context, authority) == 1;
  if (X509_up_ref(authority) != 1) return false;
  if (SSL_CTX_add_extra_chain_cert(context, authority) == 1) return true;
  X509_free(authority);
  return false;
}

}  // namespace

void SendIssuersOnPath(SSL_CTX* context, const std::string& issuersPath) {
  X509* link = context ? SSL_CTX_get0_certificate(context) : nullptr;
  if (!link) return;
  const CertificateList issuers = FindPemCertificates(ReadWholeFile(issuersPath));
  bool extra = false;
  for (size_t step = 0; step < kMostLinks && !IsSelfSigned(link); ++step) {
    if (X509* sent = SignerIn(SentAfterCertificate(context, extra), link)) {
      link = sent;
      continue;
    }
    const auto issuer = std::ranges::find_if(issuers, [link](const auto& ca) { return SignedBy(link, ca.get()); });
    if (issuer == issuers.end() || IsSelfSigned(issuer->get()) || !Send(context, issuer->get(), extra)) break;
    link = issuer->get();
  }
  ERR_clear_error();
}

}  // namespace CertStore
