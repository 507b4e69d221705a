#pragma once

#include <openssl/types.h>

#include <string>

// How the hub checks revocation. A CA that revokes one of the CAs below it keeps out every device below that one, so
// every certificate of a chain is checked against the list of the CA that issued it, not the device's own alone.
namespace CertStore {

// Switches the check on for every chain that the store verifies. With it, the revocation-list file must hold a
// current list from every CA of a device's chain, up to the CA that the hub trusts.
void CheckRevocationOfEveryLink(X509_STORE* store);

// The verification callback of such a store (and, through the TLS connection, that of the library after it). The CA
// at the top of a chain is one that the hub trusts: OpenSSL would check it too, against the list of a CA above it
// that the hub may not hold, or a root against its own list, which the CA below it was checked against already. Where
// the hub trusts a CA above it as well, it is checked against that one's list all the same, and so on up.
int SpareTrustedCaFromListAbove(int ok, X509_STORE_CTX* context);

// Whether the store of the verification holds the certificate as one that it trusts.
bool TrustedByStore(X509_STORE_CTX* context, const X509* certificate);

// For a refusal on a revocation list past the first link, the CA of the chain at fault and the CA whose list it was:
// ""CN=Issuing B", a CA of its chain, is revoked by "CN=Site Policy CA"", or "there is no revocation list from
// "CN=Site Root", which issued "CN=Site Policy CA" of its chain"; a CA that the hub trusts is told as one. Empty for
// any other failure.
std::string ListAboveText(X509_STORE_CTX* context, int code);

}  // namespace CertStore
